// The missing-entry box: its text, its conversion to the platform's code page, and the
// user's answer (see host_entries.h).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../contracts/polish_letters.h"
#include "host_entries.h"

namespace {

// Set by the Ignore button; never cleared while the module stays loaded.
int32_t g_ignoreMissingEntries = 0;

// "W module %s / brak wpisu %s / Wywołano z wtyczki %s. / Błąd ten można zignorować
// lecz dalsza praca / programu w tych warunkach może być niebezpieczna. / Konieczna
// jest aktualizacja programu!" with the host's emphasis markers 2 ... 1.
constexpr char kMissingEntryFormat[] =
    "W module \x02%s\x01\nbrak wpisu \x02%s\x01\nWywo\x92"
    "ano z wtyczki \x02%s\x01.\n\nB\x92\x86"
    "d ten mo\xA7"
    "na zignorowa\x8D"
    " lecz dalsza praca\nprogramu w tych warunkach mo\xA7"
    "e by\x8D"
    " niebezpieczna.\n\nKonieczna jest aktualizacja programu!";

// "POWAŻNY BŁĄD WTYCZKI", 20 characters and the NUL.
constexpr char kMissingEntryCaption[21] =
    "POWA\xA1"
    "NY B\x9C\x8F"
    "D WTYCZKI";
static_assert(sizeof(kMissingEntryCaption) == 21);

constexpr char kUnknownModule[] = "<nieznany>";
constexpr UINT kMissingEntryStyle = MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_TASKMODAL;
static_assert(kMissingEntryStyle == 0x2012);

// Buffer sizes of the missing-entry report.
constexpr int kMessageSize = 504;
constexpr int kEntryTextSize = 104;

// The description of the entry with this ordinal.
const host::EntryInfo& EntryFor(uint32_t ordinal) {
    for (const host::EntryInfo& entry : host::kEntries) {
        if (entry.ordinal == ordinal) return entry;
    }
    return host::kEntries[0];  // not reached: the ordinal is one of the list's
}

// Converts a text of the report in place to the Windows code page: through the host's
// HostToWindowsText when the host has it, else with the module's own table. The host
// service is never called through an empty slot or a stub: while entry 52158 is
// unbound, it is looked up first and called (and so bound through its resolve thunk)
// only when present; when missing it is reported in its own turn of the pass.
void ConvertForBox(char* text) {
    const host::EntryInfo& entry = EntryFor(host::kHostToWindowsText);
    void* const target = *entry.slot;
    bool hostConverts = false;
    if (target == entry.resolveThunk) {
        hostConverts = GetProcAddress(static_cast<HMODULE>(HostModuleHandle),
                                      reinterpret_cast<LPCSTR>(host::kHostToWindowsText)) != nullptr;
    } else {
        hostConverts = target != nullptr && !host::IsFallbackStub(target);
    }
    if (hostConverts) {
        HostToWindowsText(text, text, 1, 3);
    } else {
        host::MazoviaToWindows(text);
    }
}

// Replaces every byte `marker` of text with a blank.
void BlankMarkers(char* text, char marker) {
    for (char* c = text; *c != '\0'; ++c) {
        if (*c == marker) *c = ' ';
    }
}

}  // namespace

namespace host {

char* MazoviaToWindows(char* text) {
    for (char* c = text; *c != '\0'; ++c) {
        if (const codepage::PolishLetter* letter = codepage::FromMazovia(static_cast<unsigned char>(*c))) {
            *c = static_cast<char>(letter->windows1250);
        }
    }
    return text;
}

void ResetMissingEntryAnswers() { g_ignoreMissingEntries = 0; }

}  // namespace host

extern "C" {

int __stdcall ReportMissingEntry(host::EntryId identifier) {
    if (g_ignoreMissingEntries != 0) return 1;

    char modulePath[host::kModulePathSize];
    if (GetModuleFileNameA(static_cast<HMODULE>(OwnModuleHandle), modulePath, sizeof(modulePath)) == 0) {
        lstrcpynA(modulePath, kUnknownModule, sizeof(modulePath));
    }
    char entryText[kEntryTextSize];
    if (identifier < 65536) {
        itoa(static_cast<int>(identifier), entryText, 10);
    } else {
        lstrcpynA(entryText, reinterpret_cast<const char*>(identifier), sizeof(entryText));
    }
    char displayName[kDisplayNameSize];
    WriteDisplayName(displayName);

    // Bounded: a long path or name is cut rather than overflowing the message.
    char message[kMessageSize];
    _snprintf(message, sizeof(message) - 1, kMissingEntryFormat, modulePath, entryText, displayName);
    message[sizeof(message) - 1] = '\0';
    BlankMarkers(message, '\x01');
    BlankMarkers(message, '\x02');
    char caption[sizeof(kMissingEntryCaption)];
    memcpy(caption, kMissingEntryCaption, sizeof(caption));
    ConvertForBox(message);
    ConvertForBox(caption);

    for (;;) {
        const int answer = MessageBoxA(nullptr, message, caption, kMissingEntryStyle);
        if (answer == IDRETRY) continue;  // the same box again; no new lookup
        if (answer == IDIGNORE) {
            g_ignoreMissingEntries = 1;
            return 1;
        }
        return 0;  // Abort, or the box could not be shown
    }
}

}  // extern "C"
