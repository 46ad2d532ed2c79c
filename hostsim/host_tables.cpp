// The simulated host's table store: descriptors, guarded record buffers, the sample
// records, cursors, and the controls that tests use on them.
#include "host_tables.h"

#include <windows.h>

#include <cstring>

#include "tarnok_control_tables.h"

namespace tarnok {
namespace {

// Descriptor bytes: the record size (int16) at +6 and the record-buffer pointer at +8;
// every other byte is the host's own.
constexpr int kDescriptorSize = 32;
constexpr int kDescriptorSizeOffset = 6;
constexpr int kDescriptorBufferOffset = 8;
// The host's current warehouse number when nobody has set it.
constexpr int16_t kHostOwnWarehouse = 3;
// Key record and cursor record: what this host keeps in them (the rest is garbage).
constexpr uint32_t kKeyMagic = 0x59454B54;     // "TKEY"
constexpr uint32_t kCursorMagic = 0x52554354;  // "TCUR"
constexpr int kKeyRecordUsed = 12;             // magic, key number, key value
// Which key number reads which table.
struct TableKey {
    int table;
    int key;
};
constexpr TableKey kKeys[] = {{kHeaderTable, 24}, {kLineTable, 68}, {kCardTable, 4}};

// One table: its descriptor, its guarded record buffer and its state.
struct Table {
    int number;
    int standardSize;
    int recordSize;
    bool missing = false;
    bool setUp = false;
    unsigned char descriptor[kDescriptorSize];
    void* region = nullptr;           // VirtualAlloc'd: buffer pages and one no-access page
    unsigned char* buffer = nullptr;  // the record ends where the no-access page starts
};

// An open cursor: which table it reads and which of its records come next.
struct Cursor {
    Table* table;
    std::vector<size_t> order;  // indices into the table's records
    size_t next = 0;
};

Table g_tables[] = {{kHeaderTable, kHeaderSize, kHeaderSize, {}, {}, {}, {}, {}},
                    {kLineTable, kLineSize, kLineSize, {}, {}, {}, {}, {}},
                    {kCardTable, kCardSize, kCardSize, {}, {}, {}, {}, {}}};
HostData g_data;
std::map<void*, Cursor> g_cursors;
int16_t g_currentWarehouse = kHostOwnWarehouse;
uint32_t g_failOpenAt = 0;  // countdown; 0 = not armed
uint32_t g_nextZeroAt = 0;

Table* FindTable(int number) {
    for (Table& table : g_tables) {
        if (table.number == number) return &table;
    }
    return nullptr;
}
Table* TableOf(const void* descriptor) {
    for (Table& table : g_tables) {
        if (descriptor == table.descriptor) return &table;
    }
    return nullptr;
}
const std::vector<StoredRecord>& RecordsOf(const Table& table) {
    if (table.number == kHeaderTable) return g_data.headers;
    if (table.number == kLineTable) return g_data.lines;
    return g_data.cards;
}

// Gives the table a record buffer of its record size, ending at a no-access page, and
// writes its descriptor.
void AllocateBuffer(Table& table) {
    if (table.region != nullptr) VirtualFree(table.region, 0, MEM_RELEASE);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    const size_t dataPages = (static_cast<size_t>(table.recordSize) + page - 1) / page;
    auto* base = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    VirtualProtect(base + dataPages * page, page, PAGE_NOACCESS, &old);
    table.region = base;
    table.buffer = base + dataPages * page - table.recordSize;
    for (int i = 0; i < table.recordSize; ++i) table.buffer[i] = GarbageByte(static_cast<size_t>(i) + 7);
    for (int i = 0; i < kDescriptorSize; ++i) table.descriptor[i] = GarbageByte(static_cast<size_t>(i) + 100);
    const int16_t size = static_cast<int16_t>(table.recordSize);
    memcpy(table.descriptor + kDescriptorSizeOffset, &size, sizeof(size));
    memcpy(table.descriptor + kDescriptorBufferOffset, &table.buffer, sizeof(table.buffer));
}

void EnsureBuffers() {
    for (Table& table : g_tables) {
        if (table.region == nullptr) AllocateBuffer(table);
    }
}

// Places one record in the table's buffer, with the figures of the current warehouse.
void Deliver(Table& table, const StoredRecord& record) {
    std::vector<unsigned char> bytes = record.bytes;
    if (table.number == kCardTable) {
        const auto stock = record.stock.find(g_currentWarehouse);
        const int32_t value = stock == record.stock.end() ? 0 : stock->second;
        memcpy(bytes.data() + kCardStockOffset, &value, sizeof(value));
        for (int i = record.fill.from; i >= 0 && i < kCardSize; ++i)
            bytes[static_cast<size_t>(i)] = record.fill.byte;
    }
    const size_t n = std::min(bytes.size(), static_cast<size_t>(table.recordSize));
    memcpy(table.buffer, bytes.data(), n);
}

// Counts an armed fault down; true when it fires now.
bool Fires(uint32_t* countdown) {
    if (*countdown == 0) return false;
    return --*countdown == 0;
}

}  // namespace

void* TableDescriptor(int tableNumber) {
    EnsureBuffers();
    Table* table = FindTable(tableNumber);
    return table == nullptr || table->missing ? nullptr : table->descriptor;
}

int16_t* CurrentWarehouse() { return &g_currentWarehouse; }

int SetUpTable(void* descriptor, int mode) {
    Table* table = TableOf(descriptor);
    if (table == nullptr) return 0;
    table->setUp = mode != 0;
    return 1;
}

// The host keeps the key number and value in the first bytes of the key record.
int PrepareCursorKey(int keyNumber, void* keyRecord, int32_t keyValue) {
    if (keyRecord == nullptr) return 0;
    auto* bytes = static_cast<unsigned char*>(keyRecord);
    memcpy(bytes, &kKeyMagic, 4);
    memcpy(bytes + 4, &keyNumber, 4);
    memcpy(bytes + 8, &keyValue, 4);
    bytes[kKeyRecordUsed] = GarbageByte(kKeyRecordUsed);
    return 1;
}

// Opens a cursor when the table is set up and the key record was prepared with the
// key number that reads this table.
int OpenCursor(void* cursor, void* descriptor, int keyNumber, void* keyRecord) {
    const bool failNow = Fires(&g_failOpenAt);
    g_cursors.erase(cursor);
    Table* table = TableOf(descriptor);
    if (failNow || cursor == nullptr || keyRecord == nullptr || table == nullptr || !table->setUp) return 0;
    uint32_t magic = 0;
    int32_t preparedKey = 0;
    int32_t keyValue = 0;
    memcpy(&magic, keyRecord, 4);
    memcpy(&preparedKey, static_cast<unsigned char*>(keyRecord) + 4, 4);
    memcpy(&keyValue, static_cast<unsigned char*>(keyRecord) + 8, 4);
    bool keyFits = false;
    for (const TableKey& k : kKeys) keyFits = keyFits || (k.table == table->number && k.key == keyNumber);
    if (magic != kKeyMagic || preparedKey != keyNumber || !keyFits) return 0;
    Cursor state{table, {}, 0};
    if (table->number == kLineTable) {
        const auto lines = g_data.linesByKey.find(keyValue);
        if (lines != g_data.linesByKey.end()) state.order = lines->second;
    } else {
        for (size_t i = 0; i < RecordsOf(*table).size(); ++i) state.order.push_back(i);
    }
    g_cursors[cursor] = std::move(state);
    memcpy(cursor, &kCursorMagic, 4);
    return 1;
}

int NextRecord(void* cursor) {
    if (Fires(&g_nextZeroAt)) return 0;
    const auto found = g_cursors.find(cursor);
    if (found == g_cursors.end()) return kCursorEnd;
    Cursor& state = found->second;
    if (state.next >= state.order.size()) return kCursorEnd;
    Deliver(*state.table, RecordsOf(*state.table)[state.order[state.next++]]);
    return 1;
}

int CloseCursor(void* cursor) {
    g_cursors.erase(cursor);
    return 0;
}

}  // namespace tarnok

namespace tarnok {

void InstallHostData(HostData data) {
    g_cursors.clear();
    if (!data.today.empty()) SetHostToday(data.today.c_str());
    if (data.hasCurrentWarehouse) g_currentWarehouse = data.currentWarehouse;
    g_data = std::move(data);
}

}  // namespace tarnok

using namespace tarnok;

extern "C" {

int TarnokLoadHostData(const char* jsonText, char* error, uint32_t errorSize) {
    HostData data;
    std::string reason;
    const bool ok = jsonText != nullptr && ParseHostData(jsonText, &data, &reason);
    if (error != nullptr && errorSize > 0) {
        const char* text = ok ? "" : jsonText == nullptr ? "no JSON text" : reason.c_str();
        const size_t n = std::min(strlen(text), static_cast<size_t>(errorSize - 1));
        memcpy(error, text, n);
        error[n] = '\0';
    }
    if (!ok) return 0;
    InstallHostData(std::move(data));
    return 1;
}

void TarnokResetTables() {
    g_data = HostData();
    g_cursors.clear();
    g_failOpenAt = 0;
    g_nextZeroAt = 0;
    g_currentWarehouse = kHostOwnWarehouse;
    for (Table& table : g_tables) {
        table.missing = false;
        table.setUp = false;
        table.recordSize = table.standardSize;
        AllocateBuffer(table);
    }
    ResetDates();
}

int TarnokSetTableRecordSize(int32_t table, int32_t size) {
    Table* found = FindTable(table);
    if (found == nullptr || size < 1 || size > INT16_MAX) return 0;
    found->recordSize = size;
    AllocateBuffer(*found);
    return 1;
}

int TarnokSetTableMissing(int32_t table, int32_t on) {
    Table* found = FindTable(table);
    if (found == nullptr) return 0;
    found->missing = on != 0;
    return 1;
}

void TarnokFailCursorOpenAt(uint32_t nth) { g_failOpenAt = nth; }
void TarnokCursorNextZeroAt(uint32_t nth) { g_nextZeroAt = nth; }

int32_t TarnokCurrentWarehouse() { return g_currentWarehouse; }
void TarnokSetCurrentWarehouse(int32_t number) { g_currentWarehouse = static_cast<int16_t>(number); }

int TarnokSetToday(const char* date) { return date != nullptr && SetHostToday(date) ? 1 : 0; }

}  // extern "C"
