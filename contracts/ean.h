// The EAN test of both export writers and of the velmora-check tool, with the two text
// operations it builds on. The test reaches its two string services through
// EanTextServices: the module passes the host's own services, the checker plain C++
// ones that do the same. Shared by the module and the tool, so it uses no heap, no
// exceptions and nothing of the runtime beyond <cstring>.
#pragma once

// The two string services the EAN test calls.
struct EanTextServices {
    // Leaves in dst a terminated copy of at most max characters of src; returns dst.
    char* (*copyString)(char* dst, const char* src, int max);
    // Removes the first character of text in place; returns text.
    char* (*deleteFirstChar)(char* text);
};

// Longest result of SetCheckDigit, check digit included; its work buffer holds this
// many characters and the NUL.
inline constexpr int kMaxCheckDigitLength = 255;

// True when the code is an article number that passes: after its leading zeros, a
// string of 6 to 29 digits that does not begin with 2 and ends with the GS1 mod-10
// check digit of the digits before it. A longer code is judged on its first 29
// characters. The code is not changed; a null code fails.
bool IsValidEan(const char* code, const EanTextServices& services);

// Rebuilds text as a digit string of exactly `length` characters whose last one is the
// GS1 mod-10 check digit of the others: spaces removed, cut to length - 1 characters,
// filled with '0' on the left (alignRight) or on the right, every non-digit made '0'.
// A length below 3 or above 255 leaves the empty string. text must hold length + 1
// characters. Returns text.
char* SetCheckDigit(char* text, int length, bool alignRight);

// Removes every space (0x20) from text in place, keeping the order of the rest;
// returns text.
char* RemoveBlanks(char* text);
