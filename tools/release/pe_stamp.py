#!/usr/bin/env python3
"""Sets the build's timestamp and the checksum in PE files (a DLL, its debug file).

    pe_stamp.py --timestamp SECONDS FILE...

The timestamp goes into the file header and into the export directory, where the
platform's tools read the build time; then the optional header's CheckSum is
computed as the platform's loader checks it for drivers and system DLLs: the file
as 16-bit little-endian words, the checksum field counted as zero, summed with the
carries folded back in, plus the file's length.
"""
import argparse
import struct
import sys

PE_SIGNATURE = b"PE\0\0"
OPTIONAL_HEADER_MAGIC_PE32 = 0x10B
# Offsets inside the headers.
E_LFANEW = 0x3C
FILE_HEADER_TIMESTAMP = 4 + 4  # after the signature and Machine, NumberOfSections
FILE_HEADER_SIZE = 20
OPTIONAL_CHECKSUM = 64
OPTIONAL_DATA_DIRECTORIES = 96
EXPORT_DIRECTORY_INDEX = 0
EXPORT_TIMESTAMP = 4
SECTION_HEADER_SIZE = 40


def checksum(data, checksum_offset):
    """The PE checksum of data, with the 4 bytes at checksum_offset taken as zero."""
    words = bytearray(data)
    words[checksum_offset:checksum_offset + 4] = b"\0\0\0\0"
    if len(words) % 2:
        words.append(0)
    total = sum(struct.unpack_from("<%dH" % (len(words) // 2), words))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def file_offset(data, pe, rva):
    """The file offset of an RVA, or None when no section holds its bytes in the file
    (a debug file keeps the DLL's section headers without their contents)."""
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 4 + 16)[0]
    table = pe + 4 + FILE_HEADER_SIZE + optional_size
    for i in range(sections):
        virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from(
            "<IIII", data, table + i * SECTION_HEADER_SIZE + 8)
        if virtual_address <= rva < virtual_address + virtual_size:
            inside = rva - virtual_address
            return raw_pointer + inside if raw_pointer != 0 and inside < raw_size else None
    return None


def stamp(path, timestamp):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    pe = struct.unpack_from("<I", data, E_LFANEW)[0]
    if data[pe:pe + 4] != PE_SIGNATURE:
        sys.exit("pe_stamp: %s is not a PE file" % path)
    optional = pe + 4 + FILE_HEADER_SIZE
    if struct.unpack_from("<H", data, optional)[0] != OPTIONAL_HEADER_MAGIC_PE32:
        sys.exit("pe_stamp: %s is not a 32-bit PE file" % path)
    struct.pack_into("<I", data, pe + FILE_HEADER_TIMESTAMP, timestamp)
    directories = struct.unpack_from("<I", data, optional + OPTIONAL_DATA_DIRECTORIES - 4)[0]
    if directories > EXPORT_DIRECTORY_INDEX:
        rva, size = struct.unpack_from("<II", data, optional + OPTIONAL_DATA_DIRECTORIES)
        where = file_offset(data, pe, rva) if size else None
        if where is not None and where + EXPORT_TIMESTAMP + 4 <= len(data):
            struct.pack_into("<I", data, where + EXPORT_TIMESTAMP, timestamp)
    struct.pack_into("<I", data, optional + OPTIONAL_CHECKSUM, checksum(data, optional + OPTIONAL_CHECKSUM))
    with open(path, "wb") as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser(description="Sets the timestamp and checksum of PE files.")
    parser.add_argument("--timestamp", type=int, required=True, help="seconds since 1970 UTC")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    if not 0 <= args.timestamp <= 0xFFFFFFFF:
        sys.exit("pe_stamp: timestamp %d does not fit 32 bits" % args.timestamp)
    for path in args.files:
        stamp(path, args.timestamp)


if __name__ == "__main__":
    main()
