// The host's own record layout: the table numbers, their standard record sizes, the
// byte offset of every field the simulated host fills, the descriptor's fields and the
// key numbers that read each table; and the writers that put a field into a record.
// The table store, the JSON loader, the data generators and the bench's baseline all
// take the layout from here. (The module keeps its own view of the fields it reads.)
//
// Records are byte-packed and little-endian: a multi-byte field may sit at any offset,
// odd ones included, so fields are written through memcpy, never through a cast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tarnok::layout {

// Fill byte of every record byte and descriptor byte that carries no field: never 0,
// and different from one position to the next.
inline unsigned char GarbageByte(size_t position) {
    return static_cast<unsigned char>(0x80 | ((position * 29) & 0x7F));
}

// Table 44: a sales document header.
namespace header {
inline constexpr int kTable = 44;
inline constexpr int kSize = 1268;
inline constexpr int kKeyNumber = 24;      // the key that reads every header in order
inline constexpr int kNumberText = 19;     // document number text, NUL-terminated
inline constexpr int kDocumentDate = 230;  // host date DDMMYYYY and its NUL
inline constexpr int kDocumentKey = 1264;  // int32, selects the document's lines
inline constexpr int kDateLength = 8;
static_assert(kDocumentKey + 4 == kSize);
}  // namespace header

// Table 45: a sales document line.
namespace line {
inline constexpr int kTable = 45;
inline constexpr int kSize = 515;
inline constexpr int kKeyNumber = 68;   // the key that reads the lines of one document key
inline constexpr int kEan = 123;        // EAN code, NUL-terminated
inline constexpr int kQuantity = 140;   // int32, thousandths
inline constexpr int kAmount = 158;     // double, hundredths in its integer part
inline constexpr int kLineFlags = 200;  // byte; bit 0 set = not exported
inline constexpr int kGroup = 214;      // int16 product group number
inline constexpr int kWarehouse = 509;  // int16 warehouse number
inline constexpr int kFlagWord = 511;   // int16; 0 = not exported
inline constexpr unsigned char kSkipBit = 0x01;
static_assert(kFlagWord + 2 <= kSize);
}  // namespace line

// Table 49: a product card, with the stock of the host's current warehouse.
namespace card {
inline constexpr int kTable = 49;
inline constexpr int kSize = 1024;
inline constexpr int kKeyNumber = 4;    // the key that reads every card in order
inline constexpr int kEan = 123;        // EAN code, NUL-terminated
inline constexpr int kStock = 175;      // int32 stock of the current warehouse, thousandths
inline constexpr int kGroup = 524;      // int16 product group number
inline constexpr int kFlagWord = 1022;  // int16; 0 = not exported
static_assert(kFlagWord + 2 == kSize);
}  // namespace card

// The room a NUL-terminated text has before the next field: its longest text.
inline constexpr int kNumberTextRoom = header::kDocumentDate - header::kNumberText - 1;
inline constexpr int kLineEanRoom = line::kQuantity - line::kEan - 1;
inline constexpr int kCardEanRoom = card::kStock - card::kEan - 1;

// A table descriptor: the record size (int16) at +6 and the record-buffer pointer at
// +8; every other byte is the host's own.
namespace descriptor {
inline constexpr int kSize = 32;
inline constexpr int kRecordSize = 6;
inline constexpr int kBuffer = 8;
}  // namespace descriptor

// A record of `size` bytes, every one the fill pattern.
inline std::vector<unsigned char> GarbageRecord(int size) {
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = GarbageByte(i);
    return bytes;
}

// Writes a value's bytes at an offset (the target is little-endian).
template <typename T>
void Put(std::vector<unsigned char>& record, int offset, T value) {
    memcpy(record.data() + offset, &value, sizeof(value));
}

// Writes a text's bytes at an offset, with its NUL when `terminated` and room is left.
inline void PutText(std::vector<unsigned char>& record, int offset, const std::string& text,
                    bool terminated = true) {
    memcpy(record.data() + offset, text.data(), text.size());
    const size_t end = static_cast<size_t>(offset) + text.size();
    if (terminated && end < record.size()) record[end] = 0;
}

// Reads a value's bytes at an offset of a record.
template <typename T>
T Get(const unsigned char* record, int offset) {
    T value;
    memcpy(&value, record + offset, sizeof(value));
    return value;
}

}  // namespace tarnok::layout
