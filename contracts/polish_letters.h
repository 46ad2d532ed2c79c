// The Polish letters of the host's code page (Mazovia), of the platform's (Windows-1250)
// and as UTF-8: the one table that the module's conversion for the platform's message
// box, the simulated host's text conversion and screen, the runner's terminal output and
// the export file checker's messages all read.
#pragma once

namespace codepage {

struct PolishLetter {
    unsigned char mazovia;
    unsigned char windows1250;
    const char* utf8;
};

inline constexpr PolishLetter kPolishLetters[] = {
    {0x86, 0xB9, "ą"}, {0x8D, 0xE6, "ć"}, {0x91, 0xEA, "ę"}, {0x92, 0xB3, "ł"}, {0xA4, 0xF1, "ń"},
    {0xA2, 0xF3, "ó"}, {0x9E, 0x9C, "ś"}, {0xA6, 0x9F, "ź"}, {0xA7, 0xBF, "ż"}, {0x8F, 0xA5, "Ą"},
    {0x95, 0xC6, "Ć"}, {0x90, 0xCA, "Ę"}, {0x9C, 0xA3, "Ł"}, {0xA5, 0xD1, "Ń"}, {0xA3, 0xD3, "Ó"},
    {0x98, 0x8C, "Ś"}, {0xA0, 0x8F, "Ź"}, {0xA1, 0xAF, "Ż"},
};

// The letter of a Mazovia byte, or null when the byte is no Polish letter.
constexpr const PolishLetter* FromMazovia(unsigned char byte) {
    for (const PolishLetter& letter : kPolishLetters) {
        if (letter.mazovia == byte) return &letter;
    }
    return nullptr;
}

// The letter of a Windows-1250 byte, or null when the byte is no Polish letter.
constexpr const PolishLetter* FromWindows1250(unsigned char byte) {
    for (const PolishLetter& letter : kPolishLetters) {
        if (letter.windows1250 == byte) return &letter;
    }
    return nullptr;
}

}  // namespace codepage
