// The run's holdings from the host and their release on an unwind.
#include "report/run_cleanup.h"

#include "framework/host_interface.h"
#include "report/options_dialog.h"

namespace runcleanup {

namespace {

// At most two cursors are open at once (the sales headers and one document's lines)
// and one file (an export file or Velmora.dat); the room is a little larger.
constexpr int kCursorRoom = 4;
constexpr int kFileRoom = 2;

// Addresses held, in the order they were taken.
template <int N>
struct HeldList {
    void* items[N];
    int count;

    void Add(void* item) {
        if (count < N) items[count++] = item;
    }
    // Forgets the item (the latest of that address), keeping the order of the rest.
    void Remove(void* item) {
        for (int i = count; i-- > 0;) {
            if (items[i] != item) continue;
            for (int j = i + 1; j < count; ++j) items[j - 1] = items[j];
            --count;
            return;
        }
    }
    // The latest item, forgotten; null when none is left.
    void* TakeLatest() { return count > 0 ? items[--count] : nullptr; }
};

struct RunHoldings {
    HeldList<kCursorRoom> cursors;
    HeldList<kFileRoom> files;
    bool warehouseMoved;
    int16_t warehouseOnEntry;
    void* holder;
    CExportVelmora* report;
};

RunHoldings g_held = {};

}  // namespace

void BeginRun(CExportVelmora* report) {
    g_held = {};
    g_held.report = report;
}

void EndRun() { g_held = {}; }

void CursorOpened(void* cursor) { g_held.cursors.Add(cursor); }
void CursorClosing(void* cursor) { g_held.cursors.Remove(cursor); }
void FileOpened(void* file) { g_held.files.Add(file); }
void FileClosing(void* file) { g_held.files.Remove(file); }
void HolderBuilt(void* holder) { g_held.holder = holder; }
void HolderDestroying() { g_held.holder = nullptr; }

void WarehouseMoved(int16_t onEntry) {
    g_held.warehouseMoved = true;
    g_held.warehouseOnEntry = onEntry;
}
void WarehouseRestoring() { g_held.warehouseMoved = false; }

void CleanUpRun(void* /*unused*/) {
    while (void* cursor = g_held.cursors.TakeLatest()) HostCursorClose(cursor);
    while (void* file = g_held.files.TakeLatest()) HostFileClose(file);
    if (g_held.warehouseMoved) {
        g_held.warehouseMoved = false;
        *HostCurrentWarehouse() = g_held.warehouseOnEntry;
    }
    if (void* holder = g_held.holder) {
        g_held.holder = nullptr;
        HostCallbackDestroy(holder);
    }
    if (CExportVelmora* report = g_held.report) {
        g_held.report = nullptr;
        report->Destroy();
    }
}

}  // namespace runcleanup
