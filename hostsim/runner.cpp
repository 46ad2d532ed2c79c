// hostsim: plays a host session against the real velmora.dll and prints what the user
// would see, decoded for the terminal.
#include <cstdio>
#include <cstring>
#include <string>

#include "tarnok_control.h"

namespace {

// UTF-8 for the Polish letters of a code page; other bytes from 0x20 up pass through,
// the host's markup bytes are dropped.
std::string Decode(const char* text, bool windows1250) {
    // The two byte columns overlap, so a byte has a meaning only together with its code page: 0xA5
    // is "Ń" in the first column but "Ą" in the second.
    static const struct {
        unsigned char mazovia, windows;
        const char* utf8;
    } kLetters[] = {
        {0x86, 0xB9, "ą"}, {0x8D, 0xE6, "ć"}, {0x91, 0xEA, "ę"}, {0x92, 0xB3, "ł"}, {0xA4, 0xF1, "ń"},
        {0xA2, 0xF3, "ó"}, {0x9E, 0x9C, "ś"}, {0xA6, 0x9F, "ź"}, {0xA7, 0xBF, "ż"}, {0x8F, 0xA5, "Ą"},
        {0x95, 0xC6, "Ć"}, {0x90, 0xCA, "Ę"}, {0x9C, 0xA3, "Ł"}, {0xA5, 0xD1, "Ń"}, {0xA3, 0xD3, "Ó"},
        {0x98, 0x8C, "Ś"}, {0xA0, 0x8F, "Ź"}, {0xA1, 0xAF, "Ż"},
    };
    std::string out;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
        if (*c == 1 || *c == 2 || *c == 5) continue;
        if (*c < 0x80) {
            out += static_cast<char>(*c);
            continue;
        }
        // A high byte that the chosen column lacks stays "?", so the output holds only valid
        // UTF-8.
        const char* letter = "?";
        for (const auto& l : kLetters) {
            if ((windows1250 ? l.windows : l.mazovia) == *c) letter = l.utf8;
        }
        out += letter;
    }
    return out;
}

void PrintIndented(const std::string& text) {
    size_t start = 0;
    // The test is <= so that empty text still prints one bare "|" line, and text ending in a
    // newline prints a last empty one.
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        // On the last line end is npos; end - start is then a huge count, which substr cuts to
        // what remains.
        printf("    | %s\n", text.substr(start, end - start).c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

void PrintBoxes(uint32_t from) {
    for (uint32_t i = from; i < TarnokBoxCount(); ++i) {
        TarnokBox box = {};
        TarnokBoxAt(i, &box);
        // Message box text is decoded as Windows-1250, text of the host's own boxes as Mazovia.
        const bool platform = box.kind == kTarnokPlatformBox;
        const char* kind = platform ? "message box" : box.kind == kTarnokForm ? "host form" : "host message";
        printf("  %s \"%s\" (answered %d):\n", kind, Decode(box.caption, platform).c_str(), box.answer);
        PrintIndented(Decode(box.text, platform));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* module = argc > 1 ? argv[1] : "velmora.dll";
    TarnokReset();
    TarnokSession session = {};
    session.runs = 0;
    printf("host: loading %s\n", module);
    // The call has already filled in the unload results when it returns, so the lines below report
    // a finished session and their order does not show when a box appeared.
    if (!TarnokRunSession(module, &session)) {
        PrintBoxes(0);
        printf("host: the module did not load\n");
        return 1;
    }
    printf("host: loaded; handshake answered %d (%s), display name \"%s\"\n", session.handshake,
           session.handshake == 0 ? "accepted" : "refused", Decode(session.displayName, false).c_str());
    printf("host: load call answered %d; reports on the menu: %d\n", session.loadCall, session.registered);
    PrintBoxes(0);
    printf("host: unload call answered %d; menu %s\n", session.unload,
           session.unregistered ? "empty again" : "still holds the report");
    // Only a failed load gives exit code 1; a refused handshake or a report left on the menu is
    // just printed.
    return 0;
}
