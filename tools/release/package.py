#!/usr/bin/env python3
"""Steps of the release package that must give the same bytes on every machine.

    package.py windows-text SOURCE DEST VERSION
                                          UTF-8 text to Windows-1250 with CR LF,
                                          with VERSION in place of @VERSION@
    package.py zip FOLDER ZIPFILE EPOCH   the folder as a zip, with the folder's name
                                          as its top entry, names in sorted order,
                                          every entry dated EPOCH and without owner
                                          or permission bits of the build machine
"""
import os
import sys
import time
import zipfile

# The oldest time a zip entry can carry (MS-DOS dates start in 1980).
ZIP_EPOCH_MIN = (1980, 1, 1, 0, 0, 0)
FILE_MODE = 0o100644
FOLDER_MODE = 0o040755


def windows_text(source, dest, version):
    with open(source, encoding="utf-8") as f:
        text = f.read().replace("@VERSION@", version)
    try:
        data = text.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp1250")
    except UnicodeEncodeError as error:
        sys.exit("package: %s: %r has no Windows-1250 form" % (source, text[error.start:error.end]))
    with open(dest, "wb") as f:
        f.write(data)


def entry(name, epoch, mode):
    date = max(time.gmtime(epoch)[:6], ZIP_EPOCH_MIN)
    info = zipfile.ZipInfo(name, date_time=date)
    info.create_system = 3  # Unix, so that the mode below is read as such
    info.external_attr = mode << 16
    return info


def zip_folder(folder, zip_path, epoch):
    folder = os.path.normpath(folder)
    top = os.path.basename(folder)
    names = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        relative = os.path.relpath(root, folder)
        prefix = top if relative == "." else top + "/" + relative.replace(os.sep, "/")
        names.append((prefix + "/", None))
        names.extend((prefix + "/" + f, os.path.join(root, f)) for f in files)
    names.sort()
    with zipfile.ZipFile(zip_path, "w") as archive:
        for name, path in names:
            if path is None:
                archive.writestr(entry(name, epoch, FOLDER_MODE), b"")
                continue
            with open(path, "rb") as f:
                data = f.read()
            archive.writestr(entry(name, epoch, FILE_MODE), data, compress_type=zipfile.ZIP_DEFLATED,
                             compresslevel=9)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "windows-text":
        windows_text(sys.argv[2], sys.argv[3], sys.argv[4])
    elif len(sys.argv) == 5 and sys.argv[1] == "zip":
        zip_folder(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
