// velmora-check's texts of the host's values as every report prints them: running
// numbers as the files print them, host text (Mazovia) as UTF-8 and as a quoted text
// for a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace exportcheck {

// A value as "%0<width>d" prints it: the minus sign first, zeros after it.
std::string Printed(int64_t value, size_t width);
// A running number as the files print it: "%08d".
std::string NumberText(int64_t number);
// A Polish letter of the host's code page (Mazovia) in UTF-8; null for any other byte.
const char* MazoviaLetter(unsigned char byte);
// Host text as UTF-8: the Polish letters of the host's code page as their letters,
// every other byte from 0x80 up as the character of the same code point.
std::string HostUtf8(const std::string& text);
// Text for a message: printable ASCII as it is, the Polish letters of the host's code
// page as UTF-8, every other byte as \xNN; in quotes.
std::string Quoted(const std::string& text);

}  // namespace exportcheck
