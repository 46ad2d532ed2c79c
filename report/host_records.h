// The fields of the host's table records that the export writers read.
//
// Host records are byte-packed and little-endian: a multi-byte field may sit at any
// offset, odd ones included. The writers therefore never cast a record pointer to a
// struct: every field is read at its offset through the record buffer, byte by byte,
// by the bounded readers below, which give a neutral value for a field that does not
// lie wholly within the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace records {

// One field of a host record: where it starts and how many bytes it has.
struct Field {
    int offset;
    int width;
};

// Whether a field lies wholly within a record of the given size.
constexpr bool FitsIn(Field field, int recordSize) {
    return field.offset >= 0 && field.width > 0 && field.offset + field.width <= recordSize;
}

// Width that marks a text field: it runs up to its NUL, at most to the record's end.
inline constexpr int kTextWidth = 1;
// A host date string: 8 characters and its NUL.
inline constexpr int kHostDateWidth = 9;

// The host's table descriptor (HostTable's answer): the only two fields the module reads.
namespace descriptor {
inline constexpr int kRecordSizeOffset = 6;    // 6: int16, the table's record size in bytes
inline constexpr int kRecordBufferOffset = 8;  // 8: address of the table's record buffer
}  // namespace descriptor

// Every table below: its number at the host, its name in the refusal report, and the
// record size that the fields' offsets hold for (the table layout check compares it
// with the host's at the handshake).

// Table 44 "Tspr": a sales document header.
namespace header {
inline constexpr int kTable = 44;
inline constexpr char kName[] = "Tspr";
inline constexpr int kSize = 1268;
inline constexpr Field kNumberText = {19, kTextWidth};         // 19: document number text, NUL-terminated
inline constexpr Field kDocumentDate = {230, kHostDateWidth};  // 230: host date string
inline constexpr Field kDocumentKey = {1264, 4};               // 1264: int32, selects the lines
}  // namespace header
static_assert(FitsIn(header::kNumberText, header::kSize));
static_assert(FitsIn(header::kDocumentDate, header::kSize));
static_assert(FitsIn(header::kDocumentKey, header::kSize) &&
              header::kDocumentKey.offset + 4 == header::kSize);

// Table 45 "Tspr_dok": a sales document line.
namespace line {
inline constexpr int kTable = 45;
inline constexpr char kName[] = "Tspr_dok";
inline constexpr int kSize = 515;
inline constexpr Field kEan = {123, kTextWidth};  // 123: EAN code, NUL-terminated
inline constexpr Field kQuantity = {140, 4};      // 140: int32, thousandths
inline constexpr Field kAmount = {158, 8};        // 158: IEEE 754 double, hundredths in its integer part
inline constexpr Field kLineFlags = {200, 1};     // 200: bit 0 set = skipped
inline constexpr Field kGroup = {214, 2};         // 214: int16 product group number
inline constexpr Field kWarehouse = {509, 2};     // 509: int16 warehouse number
inline constexpr Field kFlagWord = {511, 2};      // 511: int16, 0 = skipped
inline constexpr uint8_t kSkippedBit = 0x01;
}  // namespace line
static_assert(FitsIn(line::kEan, line::kSize) && FitsIn(line::kQuantity, line::kSize));
static_assert(FitsIn(line::kAmount, line::kSize) && FitsIn(line::kLineFlags, line::kSize));
static_assert(FitsIn(line::kGroup, line::kSize) && FitsIn(line::kWarehouse, line::kSize));
static_assert(FitsIn(line::kFlagWord, line::kSize) && line::kFlagWord.offset + 2 <= line::kSize);

// Table 49 "k9": a product card, with the figures of the host's current warehouse.
namespace card {
inline constexpr int kTable = 49;
inline constexpr char kName[] = "k9";
inline constexpr int kSize = 1024;
inline constexpr Field kEan = {123, kTextWidth};  // 123: EAN code, NUL-terminated
inline constexpr Field kStock = {175, 4};         // 175: int32 stock, thousandths
inline constexpr Field kGroup = {524, 2};         // 524: int16 product group number
inline constexpr Field kFlagWord = {1022, 2};     // 1022: int16, 0 = skipped
}  // namespace card
static_assert(FitsIn(card::kEan, card::kSize) && FitsIn(card::kStock, card::kSize));
static_assert(FitsIn(card::kGroup, card::kSize));
static_assert(FitsIn(card::kFlagWord, card::kSize) && card::kFlagWord.offset + 2 == card::kSize);

// A record in the host's record buffer: its first byte and its size.
struct View {
    const unsigned char* bytes;
    int size;
};

// The field's bytes copied out of the record, little-endian; zeros when it does not fit.
inline void ReadBytes(View record, Field field, void* out, size_t width) {
    memset(out, 0, width);
    if (record.bytes == nullptr || !FitsIn(field, record.size) || static_cast<size_t>(field.width) != width)
        return;
    memcpy(out, record.bytes + field.offset, width);
}

// A little-endian 8-bit unsigned field.
inline uint8_t ReadU8(View record, Field field) {
    uint8_t value = 0;
    ReadBytes(record, field, &value, sizeof(value));
    return value;
}

// A little-endian 16-bit signed field.
inline int16_t ReadI16(View record, Field field) {
    unsigned char b[2];
    ReadBytes(record, field, b, sizeof(b));
    return static_cast<int16_t>(static_cast<uint16_t>(b[0] | (b[1] << 8)));
}

// A little-endian 32-bit signed field.
inline int32_t ReadI32(View record, Field field) {
    unsigned char b[4];
    ReadBytes(record, field, b, sizeof(b));
    const uint32_t u = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                       (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return static_cast<int32_t>(u);
}

// A little-endian IEEE 754 double field.
inline double ReadDouble(View record, Field field) {
    unsigned char b[8];
    ReadBytes(record, field, b, sizeof(b));
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
    double value = 0;
    static_assert(sizeof(value) == sizeof(u));
    memcpy(&value, &u, sizeof(value));
    return value;
}

// Bytes of a text field that would end a line of a text-mode export file in its middle.
inline constexpr unsigned char kLineFeed = 0x0A;
inline constexpr unsigned char kCarriageReturn = 0x0D;
// What stands in their place: the line keeps its columns and stays one line.
inline constexpr char kLineBreakStandIn = ' ';

// One byte of a text field as an export line carries it.
constexpr char LineByte(unsigned char byte) {
    return byte == kLineFeed || byte == kCarriageReturn ? kLineBreakStandIn : static_cast<char>(byte);
}

// A text field copied into out (size bytes, at least 1) with its NUL: it ends at its
// own NUL, at the record's end, or after size - 1 characters, whichever comes first.
// Line feeds and carriage returns become spaces. Returns the number of characters copied.
inline int ReadText(View record, Field field, char* out, int size) {
    int n = 0;
    if (record.bytes != nullptr && field.offset >= 0 && field.offset < record.size) {
        // Both bounds as one: the writers copy a code from every line and card.
        const int room = record.size - field.offset;
        const int limit = room < size - 1 ? room : size - 1;
        const unsigned char* from = record.bytes + field.offset;
        for (unsigned char c; n < limit && (c = from[n]) != 0; ++n) out[n] = LineByte(c);
    }
    out[n] = '\0';
    return n;
}

// The address of a field inside the record, for host services that take the host's
// own text (a date string) where it lies; null when the field does not fit.
inline const char* FieldAddress(View record, Field field) {
    if (record.bytes == nullptr || !FitsIn(field, record.size)) return nullptr;
    return reinterpret_cast<const char*>(record.bytes + field.offset);
}

}  // namespace records
