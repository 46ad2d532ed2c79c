// The simulated host's table store: descriptors, guarded record buffers, the sample
// records, cursors, and the controls that tests use on them.
#include <windows.h>

#include <algorithm>
#include <cstring>

#include "hostsim/control/tarnok_control_tables.h"
#include "hostsim/tables/host_tables.h"

namespace tarnok {
namespace {

namespace header = layout::header;
namespace line = layout::line;
namespace card = layout::card;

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
constexpr TableKey kKeys[] = {
    {header::kTable, header::kKeyNumber}, {line::kTable, line::kKeyNumber}, {card::kTable, card::kKeyNumber}};
// A stored run's offset and length, each 16 bits, before its bytes.
constexpr size_t kRunHeaderSize = 4;
// Pattern bytes between two changed bytes that are stored with them rather than
// starting another run: no more than a run header costs.
constexpr size_t kRunMergeGap = kRunHeaderSize;

// One table: its descriptor, its guarded record buffer and its state.
struct Table {
    int number;
    int standardSize;
    int recordSize;
    bool missing = false;
    bool setUp = false;
    unsigned char descriptor[layout::descriptor::kSize];
    void* region = nullptr;           // VirtualAlloc'd: buffer pages and one no-access page
    unsigned char* buffer = nullptr;  // the record ends where the no-access page starts
    int64_t askedAt = 0;              // host clock of the last HostTable request
    int64_t cpuAskedAt = 0;           // the asking thread's processor time then
};

// An open cursor: which table it reads and which of its records come next.
struct Cursor {
    Table* table;
    const std::vector<uint32_t>* order;  // indices into the table's records; null: all, in order
    size_t count;
    size_t next;
};

// The three tables. A reset keeps them and makes each one's buffer afresh at its
// standard size (TarnokResetTables): the buffer pages are the store's own to free.
Table g_tables[] = {{header::kTable, header::kSize, header::kSize, {}, {}, {}, {}, {}, {}},
                    {line::kTable, line::kSize, line::kSize, {}, {}, {}, {}, {}, {}},
                    {card::kTable, card::kSize, card::kSize, {}, {}, {}, {}, {}, {}}};
// The host keeps its current warehouse number in a 16-bit slot with a field of its own
// right behind it: a reader of more than 16 bits would pick that field up, a writer
// would damage it.
struct WarehouseSlot {
    int16_t number;
    uint16_t following;
};
constexpr uint16_t kFollowingField = 0x7A5E;

// The store's state beside the tables' buffers, back to these defaults at every reset
// (the buffers are made afresh there, each table to its standard size).
struct StoreState {
    HostData data;
    std::map<void*, Cursor> cursors;
    WarehouseSlot warehouseSlot = {kHostOwnWarehouse, kFollowingField};
    uint32_t failOpenAt = 0;  // countdown; 0 = not armed
    uint32_t nextZeroAt = 0;
};
StoreState g_state;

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
const RecordStore& RecordsOf(const Table& table) {
    if (table.number == header::kTable) return g_state.data.headers;
    if (table.number == line::kTable) return g_state.data.lines;
    return g_state.data.cards;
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
    for (int i = 0; i < layout::descriptor::kSize; ++i)
        table.descriptor[i] = GarbageByte(static_cast<size_t>(i) + 100);
    // The descriptor's size field is a 16-bit slot: a size from 32768 up is stored as
    // its raw bits, whatever a reader makes of them.
    const uint16_t size = static_cast<uint16_t>(table.recordSize);
    memcpy(table.descriptor + layout::descriptor::kRecordSize, &size, sizeof(size));
    memcpy(table.descriptor + layout::descriptor::kBuffer, &table.buffer, sizeof(table.buffer));
}

void EnsureBuffers() {
    for (Table& table : g_tables) {
        if (table.region == nullptr) AllocateBuffer(table);
    }
}

// Places one record in the table's buffer, with the figures of the current warehouse.
// A buffer shorter than the standard record takes the record's first bytes.
void Deliver(Table& table, size_t index) {
    static std::vector<unsigned char> scratch;
    const RecordStore& records = RecordsOf(table);
    const size_t size = static_cast<size_t>(records.recordSize());
    const size_t n = std::min(size, static_cast<size_t>(table.recordSize));
    unsigned char* bytes = table.buffer;
    if (n < size) {
        scratch.resize(size);
        bytes = scratch.data();
    }
    records.Build(index, bytes, size);
    if (table.number == card::kTable) {
        const CardFigures* figures =
            index < g_state.data.cardFigures.size() ? &g_state.data.cardFigures[index] : nullptr;
        const int32_t value = figures != nullptr ? figures->StockIn(g_state.warehouseSlot.number) : 0;
        memcpy(bytes + card::kStock, &value, sizeof(value));
        for (int i = figures != nullptr ? figures->fill.from : -1; i >= 0 && i < card::kSize; ++i)
            bytes[static_cast<size_t>(i)] = figures->fill.byte;
    }
    if (bytes != table.buffer) memcpy(table.buffer, bytes, n);
}

// Counts an armed fault down; true when it fires now.
bool Fires(uint32_t* countdown) {
    if (*countdown == 0) return false;
    return --*countdown == 0;
}

}  // namespace

RecordStore::RecordStore(int recordSize)
    : recordSize_(recordSize), pattern_(static_cast<size_t>(recordSize)) {
    for (size_t i = 0; i < pattern_.size(); ++i) pattern_[i] = GarbageByte(i);
}

void RecordStore::Reserve(size_t records, size_t bytesEach) {
    starts_.reserve(starts_.size() + records);
    runs_.reserve(runs_.size() + records * bytesEach);
}

// Stores the runs of changed bytes; pattern bytes inside a short gap go with them.
size_t RecordStore::Add(const unsigned char* bytes) {
    starts_.push_back(static_cast<uint32_t>(runs_.size()));
    const size_t size = pattern_.size();
    size_t at = 0;
    while (at < size) {
        if (bytes[at] == pattern_[at]) {
            ++at;
            continue;
        }
        size_t end = at + 1;
        for (size_t probe = end; probe < size && probe - end <= kRunMergeGap; ++probe) {
            if (bytes[probe] != pattern_[probe]) end = probe + 1;
        }
        const uint16_t offset = static_cast<uint16_t>(at);
        const uint16_t length = static_cast<uint16_t>(end - at);
        unsigned char head[kRunHeaderSize];
        memcpy(head, &offset, sizeof(offset));
        memcpy(head + sizeof(offset), &length, sizeof(length));
        runs_.insert(runs_.end(), head, head + kRunHeaderSize);
        runs_.insert(runs_.end(), bytes + at, bytes + end);
        at = end;
    }
    return starts_.size() - 1;
}

void RecordStore::Build(size_t index, unsigned char* out, size_t count) const {
    count = std::min(count, pattern_.size());
    memcpy(out, pattern_.data(), count);
    const unsigned char* run = runs_.data() + starts_[index];
    const unsigned char* last =
        runs_.data() + (index + 1 < starts_.size() ? starts_[index + 1] : runs_.size());
    while (run < last) {
        uint16_t offset = 0;
        uint16_t length = 0;
        memcpy(&offset, run, sizeof(offset));
        memcpy(&length, run + sizeof(offset), sizeof(length));
        run += kRunHeaderSize;
        if (offset < count) memcpy(out + offset, run, std::min<size_t>(length, count - offset));
        run += length;
    }
}

void CardFigures::SetStock(int16_t warehouse, int32_t value) {
    for (WarehouseStock& entry : stock) {
        if (entry.warehouse == warehouse) {
            entry.stock = value;
            return;
        }
    }
    stock.push_back({warehouse, value});
}

int32_t CardFigures::StockIn(int16_t warehouse) const {
    for (const WarehouseStock& entry : stock) {
        if (entry.warehouse == warehouse) return entry.stock;
    }
    return 0;
}

namespace {
void (*g_tableAskedHook)(int32_t) = nullptr;
}  // namespace

void SetTableAskedHook(void (*hook)(int32_t tableNumber)) { g_tableAskedHook = hook; }

void* TableDescriptor(int tableNumber) {
    if (g_tableAskedHook != nullptr) g_tableAskedHook(tableNumber);
    EnsureBuffers();
    Table* table = FindTable(tableNumber);
    if (table != nullptr) {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        table->askedAt = now.QuadPart;
        table->cpuAskedAt = ThreadProcessorTime();
    }
    return table == nullptr || table->missing ? nullptr : table->descriptor;
}

int16_t* CurrentWarehouse() { return &g_state.warehouseSlot.number; }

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
    const bool failNow = Fires(&g_state.failOpenAt);
    g_state.cursors.erase(cursor);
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
    Cursor state{table, nullptr, RecordsOf(*table).size(), 0};
    if (table->number == line::kTable) {
        const auto lines = g_state.data.linesByKey.find(keyValue);
        state.order = lines != g_state.data.linesByKey.end() ? &lines->second : nullptr;
        state.count = state.order != nullptr ? state.order->size() : 0;
    }
    g_state.cursors[cursor] = state;
    memcpy(cursor, &kCursorMagic, 4);
    return 1;
}

int NextRecord(void* cursor) {
    if (Fires(&g_state.nextZeroAt)) return 0;
    const auto found = g_state.cursors.find(cursor);
    if (found == g_state.cursors.end()) return kCursorEnd;
    Cursor& state = found->second;
    if (state.next >= state.count) return kCursorEnd;
    const size_t index = state.order != nullptr ? (*state.order)[state.next] : state.next;
    ++state.next;
    Deliver(*state.table, index);
    return 1;
}

int CloseCursor(void* cursor) {
    g_state.cursors.erase(cursor);
    return 0;
}

uint32_t OpenCursorCount() { return static_cast<uint32_t>(g_state.cursors.size()); }

int64_t TableAskedAt(int tableNumber) {
    const Table* table = FindTable(tableNumber);
    return table != nullptr ? table->askedAt : 0;
}

int64_t TableAskedAtProcessorTime(int tableNumber) {
    const Table* table = FindTable(tableNumber);
    return table != nullptr ? table->cpuAskedAt : 0;
}

int64_t ThreadProcessorTime() {
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
    const auto ticks = [](const FILETIME& t) {
        return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return ticks(kernel) + ticks(user);
}

}  // namespace tarnok

namespace tarnok {

void InstallHostData(HostData data) {
    g_state.cursors.clear();
    if (!data.today.empty()) SetHostToday(data.today.c_str());
    if (data.hasCurrentWarehouse) g_state.warehouseSlot.number = data.currentWarehouse;
    g_state.data = std::move(data);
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
    g_state = {};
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
    if (found == nullptr || size < 1 || size > UINT16_MAX) return 0;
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

void TarnokFailCursorOpenAt(uint32_t nth) { g_state.failOpenAt = nth; }
void TarnokCursorNextZeroAt(uint32_t nth) { g_state.nextZeroAt = nth; }

int32_t TarnokCurrentWarehouse() { return g_state.warehouseSlot.number; }
int TarnokCurrentWarehouseIntact() { return g_state.warehouseSlot.following == kFollowingField ? 1 : 0; }
void TarnokSetCurrentWarehouse(int32_t number) {
    g_state.warehouseSlot.number = static_cast<int16_t>(number);
}

int TarnokSetToday(const char* date) { return date != nullptr && SetHostToday(date) ? 1 : 0; }

}  // extern "C"
