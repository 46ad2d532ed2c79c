// The column texts that the export writers build themselves.
#include "report/export_lines.h"

#include <cmath>
#include <cstring>

#include "report/host_records.h"

namespace exportfile {

namespace {

// Minimum width of the document number and amount columns.
constexpr int kDocumentNumberWidth = 5;
constexpr int kAmountWidth = 10;
// 2^63 as a double: the first value beyond the 64-bit signed range.
constexpr double kTwoPow63 = 9223372036854775808.0;
// The date text's columns: "%04d", "%02d", "%02d".
constexpr int kYearWidth = 4;
constexpr int kMonthDayWidth = 2;

// The decimal digits of magnitude, last digit first; returns their count.
int ReversedDigits(uint32_t magnitude, char* reversed) {
    int digits = 0;
    do {
        reversed[digits++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    return digits;
}

// A number as "%0*d" lays it out in `width` columns: the sign, which counts in the
// width, then zeros up to the width, then the digits (given last first). Returns the
// characters written (no NUL).
int PutZeroFilled(bool negative, const char* reversed, int digits, int width, char* out) {
    int n = 0;
    if (negative) out[n++] = '-';
    for (int pad = digits + (negative ? 1 : 0); pad < width; ++pad) out[n++] = '0';
    while (digits > 0) out[n++] = reversed[--digits];
    return n;
}

// value as "%0*d" prints it in `width` columns.
int PutZeroFilled(int value, int width, char* out) {
    const bool negative = value < 0;
    char reversed[12];
    const int digits =
        ReversedDigits(negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value), reversed);
    return PutZeroFilled(negative, reversed, digits, width, out);
}

}  // namespace

// The document number column from its digits.
void FormatDocumentNumber(const char* digits, int count, char* out) {
    int first = 0;
    while (first < count - 1 && digits[first] == '0') ++first;
    const int significant = count - first;  // 0 only when there is no digit at all
    int n = 0;
    for (int pad = (significant > 0 ? significant : 0); pad < kDocumentNumberWidth; ++pad) out[n++] = '0';
    for (int i = first; i < count && n < kDocumentNumberSize - 1; ++i) out[n++] = digits[i];
    out[n] = '\0';
}

// The amount column from the record's double.
int FormatAmount(double amount, char* out) {
    int64_t whole = 0;
    if (std::isfinite(amount)) {
        if (amount >= kTwoPow63) {
            whole = INT64_MAX;
        } else if (amount < -kTwoPow63) {
            whole = INT64_MIN;
        } else {
            whole = static_cast<int64_t>(amount);  // truncates toward zero
        }
    }
    // 64-bit division is a runtime call on this target: an amount within 32 bits, as
    // every real document's is, is divided and its digits taken in 32 bits.
    const bool fits32 = whole >= INT32_MIN && whole <= INT32_MAX;
    const int64_t value = fits32 ? static_cast<int32_t>(whole) / kAmountDivisor
                                 : whole / kAmountDivisor;  // truncates toward zero
    const bool negative = value < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char reversed[kAmountTextSize];
    int digits = 0;
    if (magnitude <= UINT32_MAX) {
        digits = ReversedDigits(static_cast<uint32_t>(magnitude), reversed);
    } else {
        do {
            reversed[digits++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
    }
    const int n = PutZeroFilled(negative, reversed, digits, kAmountWidth, out);
    out[n] = '\0';
    return n;
}

// The eight-digit date text, as kDateTextFormat prints it, made here: the sales writer
// makes one for every document.
void FormatDateText(int16_t year, int16_t month, int16_t day, char* out) {
    int n = PutZeroFilled(year, kYearWidth, out);
    n += PutZeroFilled(month, kMonthDayWidth, out + n);
    n += PutZeroFilled(day, kMonthDayWidth, out + n);
    out[n] = '\0';
}

}  // namespace exportfile

namespace exportfile {

// The record buffer that a table descriptor points to.
const unsigned char* RecordBuffer(const void* descriptor) {
    const unsigned char* buffer = nullptr;
    memcpy(&buffer, static_cast<const unsigned char*>(descriptor) + records::descriptor::kRecordBufferOffset,
           sizeof(buffer));
    return buffer;
}

// Whether a number indexes a selection array of `entries` flags and selects there.
bool IsSelected(const void* flags, int entries, int number) {
    if (number < 0 || number >= entries) return false;
    int16_t flag = 0;
    memcpy(&flag, static_cast<const unsigned char*>(flags) + number * sizeof(int16_t), sizeof(flag));
    return flag != 0;
}

// JbaNumber copied with at most 20 characters and its NUL; line feeds and carriage
// returns become spaces, so that the number cannot split a data line.
void CopyJbaNumber(const char* field, char* out) {
    int n = 0;
    while (n < kJbaNumberSize - 1 && field[n] != '\0') {
        out[n] = records::LineByte(static_cast<unsigned char>(field[n]));
        ++n;
    }
    out[n] = '\0';
}

}  // namespace exportfile
