// The host's values as the reports print them (see host_text.h).
#include "tools/check/host_text.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "contracts/export_columns.h"
#include "contracts/polish_letters.h"

namespace exportcheck {

namespace {

// The line number: a sales line's last column, an inventory line's fifth, as wide in
// both.
constexpr size_t kLineNumberWidth = exportfile::kSalesColumns[std::size(exportfile::kSalesColumns) - 1].width;
static_assert(kLineNumberWidth == exportfile::kInventoryColumns[4].width);

}  // namespace

// A value as "%0<width>d" prints it: the minus sign first, zeros after it.
std::string Printed(int64_t value, size_t width) {
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    const size_t used = digits.size() + (negative ? 1 : 0);
    if (used < width) digits.insert(0, width - used, '0');
    return negative ? "-" + digits : digits;
}

// A running number as the files print it.
std::string NumberText(int64_t number) { return Printed(number, kLineNumberWidth); }

// The Polish letters of the host's code page (Mazovia) in UTF-8.
const char* MazoviaLetter(unsigned char byte) {
    const codepage::PolishLetter* letter = codepage::FromMazovia(byte);
    return letter != nullptr ? letter->utf8 : nullptr;
}

std::string HostUtf8(const std::string& text) {
    std::string out;
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else if (const char* letter = MazoviaLetter(byte); letter != nullptr) {
            out += letter;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

// Text for a message: printable ASCII as it is, the Polish letters of the host's code
// page as UTF-8, every other byte as \xNN; in quotes.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out += c;
            continue;
        }
        if (const char* letter = MazoviaLetter(byte); letter != nullptr) {
            out += letter;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else {
            char escape[8];
            snprintf(escape, sizeof(escape), "\\x%02X", byte);
            out += escape;
        }
    }
    return out + "\"";
}

}  // namespace exportcheck
