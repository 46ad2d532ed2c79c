// The EAN test of both export writers and the two text operations it builds on. The
// member CExportVelmora::IsValidEan is declared with the report object.
#pragma once

// Longest result of SetCheckDigit, check digit included; its work buffer holds this
// many characters and the NUL.
inline constexpr int kMaxCheckDigitLength = 255;

// Rebuilds text as a digit string of exactly `length` characters whose last one is the
// GS1 mod-10 check digit of the others: spaces removed, cut to length - 1 characters,
// filled with '0' on the left (alignRight) or on the right, every non-digit made '0'.
// A length below 3 or above 255 leaves the empty string. text must hold length + 1
// characters. Returns text.
char* SetCheckDigit(char* text, int length, bool alignRight);

// Removes every space (0x20) from text in place, keeping the order of the rest;
// returns text.
char* RemoveBlanks(char* text);
