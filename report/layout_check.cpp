// The table layout check and the refusal report (see layout_check.h).
#include "report/layout_check.h"

#include <cstdio>
#include <cstring>

#include "framework/host_entries.h"
#include "framework/host_interface.h"
#include "report/host_records.h"

TableLayoutCheck* LayoutMismatches = nullptr;

namespace {

TableLayoutCheck g_checks[3] = {};

struct CheckedTable {
    int number;
    int expectedSize;
    const char* name;
};
constexpr CheckedTable kCheckedTables[3] = {
    {records::header::kTable, records::header::kSize, records::header::kName},
    {records::line::kTable, records::line::kSize, records::line::kName},
    {records::card::kTable, records::card::kSize, records::card::kName},
};

constexpr char kStopCaption[] = "STOP!!!";
// The host's message flags for a refusal.
constexpr int kStopFlags = 49153;  // 0xC001

// "Moduł "%s" i program występują w różnych wersjach! / Został zakualizowany tylko
// program albo tylko moduł, / a nie oba jednocześnie! Aby naprawić tę sytuację /
// zainstaluj aktualizację programu wraz z modułem "%s". / MODUŁ NIE ZOSTANIE
// ZAŁADOWANY!!!"
constexpr char kVersionFormat[] =
    "Modu\x92"
    " \"%s\" i program wyst\x91"
    "puj\x86"
    " w r\xA2\xA7"
    "nych wersjach!\n\nZosta\x92"
    " zakualizowany tylko program albo tylko modu\x92"
    ",\na nie oba jednocze\x9E"
    "nie! Aby naprawi\x8D"
    " t\x91"
    " sytuacj\x91"
    "\nzainstaluj aktualizacj\x91"
    " programu wraz z modu\x92"
    "em \"%s\".\n\nMODU\x9C"
    " NIE ZOSTANIE ZA\x9C"
    "ADOWANY!!!\n";

// "Rozmiary rekordów niektórych tabel nie zgadzają się / między programem a wtyczką
// "%s": / TABELA, WE WTYCZCE, W PROGRAMIE" behind the header line's tab stops.
constexpr char kMismatchHeaderFormat[] =
    "Rozmiary rekord\xA2"
    "w niekt\xA2"
    "rych tabel nie zgadzaj\x86"
    " si\x91"
    "\nmi\x91"
    "dzy programem a wtyczk\x86"
    " \"%s\":\n\n\x01tl18l33\x01TABELA\tWE WTYCZCE\tW PROGRAMIE\n";
// One table's line: its tab stops, name, expected size, actual size.
constexpr char kMismatchLineFormat[] = "\x01tp25p40\x01%s\t%s\t%s\n";
// The program's column for a table the host has no descriptor for.
constexpr char kMissingTable[] = "brak";
// "Moduł wtyczki %s / NIE zostanie załadowany!"
constexpr char kMismatchTrailerFormat[] =
    "\nModu\x92"
    " wtyczki \x02%s\x01\nNIE zostanie za\x92"
    "adowany!";

constexpr int kReportSize = 3072;

// Appends printf-style text at *used within size bytes; the text stays terminated.
void Append(char* buffer, int size, int* used, const char* format, const char* a, const char* b = "",
            const char* c = "") {
    if (*used >= size - 1) return;
    const int room = size - 1 - *used;
    const int written = _snprintf(buffer + *used, static_cast<size_t>(room), format, a, b, c);
    *used = (written < 0 || written > room) ? size - 1 : *used + written;
    buffer[*used] = '\0';
}

}  // namespace

int CheckTableLayouts() {
    for (int i = 0; i < 3; ++i) {
        const CheckedTable& table = kCheckedTables[i];
        const auto* descriptor = static_cast<const unsigned char*>(HostTable(table.number));
        int16_t actual = 0;
        if (descriptor != nullptr)
            memcpy(&actual, descriptor + records::descriptor::kRecordSizeOffset, sizeof(actual));
        TableLayoutCheck& record = g_checks[i];
        record.expectedSize = table.expectedSize;
        record.actualSize = actual;
        record.tableName = table.name;
        // Set afresh, without a successor: a record of the list from an earlier check
        // ends the list there, and the tables that differ now are added behind it.
        record.next = nullptr;
        if (record.expectedSize != record.actualSize) AddLayoutMismatch(&record);
    }
    int count = 0;
    for (const TableLayoutCheck* r = LayoutMismatches; r != nullptr; r = r->next) ++count;
    return count;
}

void AddLayoutMismatch(TableLayoutCheck* record) {
    if (LayoutMismatches == nullptr) {
        record->next = nullptr;
        LayoutMismatches = record;
        return;
    }
    TableLayoutCheck* last = LayoutMismatches;
    for (TableLayoutCheck* r = LayoutMismatches; r != nullptr; r = r->next) {
        if (r == record) return;
        last = r;
    }
    record->next = nullptr;
    last->next = record;
}

void ShowLayoutReport() {
    char name[kDisplayNameSize];
    WriteDisplayName(name);
    if (LayoutMismatches == nullptr) {
        HostMessageBoxF(kStopCaption, kVersionFormat, kStopFlags, name, name);
        return;
    }
    char text[kReportSize];
    int used = 0;
    text[0] = '\0';
    Append(text, kReportSize, &used, kMismatchHeaderFormat, name);
    for (const TableLayoutCheck* r = LayoutMismatches; r != nullptr; r = r->next) {
        char expected[12];
        char actual[12];
        _snprintf(expected, sizeof(expected), "%d", static_cast<int>(r->expectedSize));
        _snprintf(actual, sizeof(actual), "%d", static_cast<int>(r->actualSize));
        Append(text, kReportSize, &used, kMismatchLineFormat, r->tableName, expected,
               r->actualSize == 0 ? kMissingTable : actual);
    }
    const char* fileName = strrchr(OwnModulePath, '\\');
    Append(text, kReportSize, &used, kMismatchTrailerFormat,
           fileName != nullptr ? fileName + 1 : OwnModulePath);
    HostMessageBox(kStopCaption, text, kStopFlags);
}
