// Benchmark of the two export writers: the real velmora.dll, with its report chosen
// from the simulated host's menu under the unattended flag, against the host's own
// baseline of the same cursor walk and the same formatted writes, on synthetic host
// data at two sizes. Prints lines per second, their ratio, the module's load time and
// the process's memory against the size of the host's tables.
#include <direct.h>
#include <windows.h>
// psapi.h needs windows.h first.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "bench/baseline.h"
#include "contracts/report_options.h"
#include "hostsim/control/tarnok_control.h"
#include "hostsim/control/tarnok_control_bench.h"
#include "hostsim/control/tarnok_control_dialog.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "hostsim/session/host_session.h"

namespace {

// The synthetic shop: a fixed seed, ten lines per document, 100,000 cards with stock
// in warehouses 1 to 10, products in groups 1 to 450, documents of 2026 up to November.
constexpr uint32_t kSeed = 20261218;
constexpr uint32_t kLinesPerDocument = 10;
constexpr uint32_t kCards = 100000;
constexpr int16_t kFirstWarehouse = 1;
constexpr int16_t kWarehouses = 10;
constexpr int16_t kFirstGroup = 1;
constexpr int16_t kGroups = 450;
constexpr char kToday[] = "18122026";
constexpr char kPeriodFrom[] = "01012026";
constexpr char kPeriodTo[] = "30112026";
constexpr char kJbaNumber[] = "JBA-BENCH-01";
// Sales lines of the two sizes, unless the command line names others ("--repeat N"
// first); each measurement is the best of this many runs.
constexpr uint32_t kSizes[] = {250000, 1000000};
constexpr int kRepeats = 3;
int g_repeats = kRepeats;
constexpr int kWarmLoads = 5;
// The sampler's period while it watches a run's memory.
constexpr DWORD kSamplePeriodMs = 1;
constexpr double kMiB = 1024.0 * 1024.0;

constexpr char kSalesFile[] = "VELMORA\\SALES.TXT";
constexpr char kInventoryFile[] = "VELMORA\\INVENTORY.TXT";
constexpr char kBaselineDirectory[] = "BASELINE";
constexpr char kBaselineSalesFile[] = "BASELINE\\SALES.TXT";
constexpr char kBaselineInventoryFile[] = "BASELINE\\INVENTORY.TXT";

int64_t Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

double Seconds(int64_t ticks) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

// The process's working set and private bytes, now and at their peaks.
struct Memory {
    size_t workingSet;
    size_t privateBytes;
    size_t peakWorkingSet;
    size_t peakPrivateBytes;
};

Memory CurrentMemory() {
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof(counters));
    // Wine leaves PrivateUsage at 0; the pagefile share stands for the private bytes.
    return {counters.WorkingSetSize, counters.PagefileUsage, counters.PeakWorkingSetSize,
            counters.PeakPagefileUsage};
}

// Watches the process's memory from a thread of its own while a run goes on: the
// process peak cannot be reset, so the highest values of the run are sampled.
class MemorySampler {
  public:
    MemorySampler() : highest_(CurrentMemory()) {
        thread_ = CreateThread(nullptr, 0, &MemorySampler::Watch, this, 0, nullptr);
    }
    ~MemorySampler() { Stop(); }
    MemorySampler(const MemorySampler&) = delete;
    MemorySampler& operator=(const MemorySampler&) = delete;
    // Ends the watch; the highest working set and private bytes seen.
    Memory Stop() {
        if (thread_ != nullptr) {
            InterlockedExchange(&stop_, 1);
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
            thread_ = nullptr;
            Note(CurrentMemory());
        }
        return highest_;
    }

  private:
    static DWORD WINAPI Watch(void* self) {
        auto* sampler = static_cast<MemorySampler*>(self);
        while (InterlockedCompareExchange(&sampler->stop_, 0, 0) == 0) {
            sampler->Note(CurrentMemory());
            Sleep(kSamplePeriodMs);
        }
        return 0;
    }
    void Note(const Memory& now) {
        highest_.workingSet = std::max(highest_.workingSet, now.workingSet);
        highest_.privateBytes = std::max(highest_.privateBytes, now.privateBytes);
    }
    Memory highest_;
    HANDLE thread_ = nullptr;
    volatile LONG stop_ = 0;
};

// The report options of every run: the whole period, the ten warehouses, every group,
// both counters at 0, the EAN test as asked.
ReportOptions Options(bool eanOnly) {
    ReportOptions options = {};
    strcpy(options.DateFrom, kPeriodFrom);
    strcpy(options.DateTo, kPeriodTo);
    strcpy(options.JbaNumber, kJbaNumber);
    options.EanOnly = eanOnly ? 1 : 0;
    for (int w = kFirstWarehouse; w < kFirstWarehouse + kWarehouses; ++w) options.WarehouseSelected[w] = 1;
    for (int g = 0; g <= kLastGroupNumber; ++g) options.GroupSelected[g] = 1;
    return options;
}

bool WriteOptionsFile(bool eanOnly) {
    const ReportOptions options = Options(eanOnly);
    FILE* file = fopen("Velmora.dat", "wb");
    if (file == nullptr) return false;
    const bool ok = fwrite(&options, sizeof(options), 1, file) == 1;
    return fclose(file) == 0 && ok;
}

bench::BaselineOptions BaselineOptionsFor(const char* fileName) {
    const ReportOptions options = Options(false);
    bench::BaselineOptions baseline = {};
    memcpy(baseline.dateFrom, options.DateFrom, sizeof(baseline.dateFrom));
    memcpy(baseline.dateTo, options.DateTo, sizeof(baseline.dateTo));
    memcpy(baseline.jbaNumber, options.JbaNumber, sizeof(baseline.jbaNumber));
    memcpy(baseline.warehouseSelected, options.WarehouseSelected, sizeof(baseline.warehouseSelected));
    memcpy(baseline.groupSelected, options.GroupSelected, sizeof(baseline.groupSelected));
    baseline.firstLineNumber = options.SalesLineCounter;
    baseline.fileName = fileName;
    return baseline;
}

// Whether two files hold the same bytes; their line ends counted in lines.
bool SameFiles(const char* a, const char* b, uint64_t* lines) {
    *lines = 0;
    FILE* fa = fopen(a, "rb");
    FILE* fb = fopen(b, "rb");
    bool same = fa != nullptr && fb != nullptr;
    std::vector<char> ba(1 << 20), bb(1 << 20);
    while (same) {
        const size_t na = fread(ba.data(), 1, ba.size(), fa);
        const size_t nb = fread(bb.data(), 1, bb.size(), fb);
        same = na == nb && memcmp(ba.data(), bb.data(), na) == 0;
        *lines +=
            static_cast<uint64_t>(std::count(ba.begin(), ba.begin() + static_cast<ptrdiff_t>(na), '\n'));
        if (na == 0) break;
    }
    if (fa != nullptr) fclose(fa);
    if (fb != nullptr) fclose(fb);
    return same;
}

// Best times of one size and EAN setting, in seconds.
struct Times {
    double moduleSales = 1e30;
    double moduleInventory = 1e30;
    double baselineSales = 1e30;
    double baselineInventory = 1e30;
    double walkSales = 1e30;  // the baseline's walk without its writes
    double walkInventory = 1e30;
    int32_t salesLines = 0;
    int32_t inventoryLines = 0;
};

// The baseline's walk without writes, then its two writers; false when one fails.
bool MeasureBaseline(Times* best) {
    bench::BaselineOptions sales = BaselineOptionsFor(kBaselineSalesFile);
    bench::BaselineOptions inventory = BaselineOptionsFor(kBaselineInventoryFile);
    sales.walkOnly = inventory.walkOnly = 1;
    const int64_t w0 = Now();
    bench::BaselineSales(sales);
    const int64_t w1 = Now();
    bench::BaselineInventory(inventory);
    const int64_t w2 = Now();
    best->walkSales = std::min(best->walkSales, Seconds(w1 - w0));
    best->walkInventory = std::min(best->walkInventory, Seconds(w2 - w1));
    sales.walkOnly = inventory.walkOnly = 0;
    const int64_t t0 = Now();
    best->salesLines = bench::BaselineSales(sales);
    const int64_t t1 = Now();
    best->inventoryLines = bench::BaselineInventory(inventory);
    const int64_t t2 = Now();
    if (best->salesLines < 0 || best->inventoryLines < 0) return false;
    best->baselineSales = std::min(best->baselineSales, Seconds(t1 - t0));
    best->baselineInventory = std::min(best->baselineInventory, Seconds(t2 - t1));
    return true;
}

// The module's report run, the session's choice step; false when it fails.
bool MeasureModule(tarnok::HostSession& session, bool eanOnly, Times* best) {
    if (!WriteOptionsFile(eanOnly) || session.Choose().result != 0) return false;
    const int64_t end = Now();
    // Each writer begins with its HostTable request: sales 44, inventory 49.
    const int64_t salesStart = TarnokTableAskedAt(44);
    const int64_t inventoryStart = TarnokTableAskedAt(49);
    if (salesStart == 0 || inventoryStart <= salesStart) return false;
    best->moduleSales = std::min(best->moduleSales, Seconds(inventoryStart - salesStart));
    best->moduleInventory = std::min(best->moduleInventory, Seconds(end - inventoryStart));
    return true;
}

// One baseline run and one module run, the module first on every second call, so that
// neither always meets the page cache the other left; false when either fails.
bool MeasureOnce(tarnok::HostSession& session, bool eanOnly, bool moduleFirst, Times* best) {
    if (moduleFirst) return MeasureModule(session, eanOnly, best) && MeasureBaseline(best);
    return MeasureBaseline(best) && MeasureModule(session, eanOnly, best);
}

void PrintRow(uint32_t size, const char* writer, bool eanOnly, int32_t lines, double module, double baseline,
              double walk) {
    printf("%9u  %-9s  %-3s  %9d  %8.3f  %8.3f  %8.3f  %10.0f  %10.0f  %6.3f (%+.1f%%)\n", size, writer,
           eanOnly ? "on" : "off", lines, module, baseline, walk, lines / module, lines / baseline,
           module / baseline, (module / baseline - 1.0) * 100.0);
}

// Memory figures of one size.
struct MemoryRow {
    uint32_t size;
    TarnokSyntheticInfo info;
    Memory beforeRun;
    Memory duringRun;
};

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IONBF, 0);
    std::vector<uint32_t> sizes(std::begin(kSizes), std::end(kSizes));
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "--repeat") == 0) {
        g_repeats = std::max(1, atoi(argv[2]));
        first = 3;
    }
    if (argc > first) sizes.clear();
    for (int i = first; i < argc; ++i)
        sizes.push_back(std::max(kLinesPerDocument, static_cast<uint32_t>(atoi(argv[i]))));
    TarnokReset();
    TarnokSetRecording(0);
    CreateDirectoryA("bench_work", nullptr);
    SetCurrentDirectoryA("bench_work");
    char here[MAX_PATH];
    GetCurrentDirectoryA(sizeof(here), here);
    TarnokSetProfileFile((std::string(here) + "\\TARNOK.PRF").c_str());
    TarnokProfileWrite("RaportVelmora", "Pytaj", "1");
    _mkdir(kBaselineDirectory);

    // The module: loaded and bound, hand-shaken and registered on the host's menu.
    tarnok::HostSession session(VELMORA_DLL);
    const int64_t loadStart = Now();
    const bool loaded = session.Load().loaded;
    const double firstLoad = Seconds(Now() - loadStart);
    if (!loaded) {
        fprintf(stderr, "velmora_bench: %s did not load\n", VELMORA_DLL);
        return 1;
    }
    if (session.Handshake().result != 0 || session.Register().result != 0 || TarnokMenuCount() != 1) {
        fprintf(stderr, "velmora_bench: the module was not registered\n");
        return 1;
    }
    TarnokSetUnattended(1);

    printf("velmora_bench: seed %u, %u lines per document, %u cards with stock in %d warehouses\n", kSeed,
           kLinesPerDocument, kCards, kWarehouses);
    printf("module: the real %s, report chosen from the host's menu with the unattended flag set;\n",
           VELMORA_DLL);
    printf("  each writer timed inside the host, from its first HostTable request to the next writer's\n");
    printf(
        "  (inventory: to the menu call's return). baseline: the host's own walk and HostFilePrintF calls\n");
    printf("  (bench/baseline.cpp), without the EAN test; walk: the baseline without its writes.\n");
    printf("  Best of %d runs; call record off.\n\n", g_repeats);
    printf("%9s  %-9s  %-3s  %9s  %8s  %8s  %8s  %10s  %10s  %s\n", "lines", "writer", "EAN", "written",
           "module s", "base s", "walk s", "module l/s", "base l/s", "module / baseline");

    std::vector<MemoryRow> memoryRows;
    bool allSame = true;
    for (const uint32_t size : sizes) {
        TarnokSyntheticShape shape = {};
        shape.seed = kSeed;
        shape.documents = size / kLinesPerDocument;
        shape.linesPerDocument = kLinesPerDocument;
        shape.cards = kCards;
        shape.firstWarehouse = kFirstWarehouse;
        shape.warehouses = kWarehouses;
        shape.firstGroup = kFirstGroup;
        shape.groups = kGroups;
        strcpy(shape.today, kToday);
        strcpy(shape.periodFrom, kPeriodFrom);
        strcpy(shape.periodTo, kPeriodTo);
        MemoryRow row = {};
        row.size = size;
        if (TarnokInstallSyntheticData(&shape, &row.info) != 1) {
            fprintf(stderr, "velmora_bench: no synthetic data\n");
            return 1;
        }
        for (const bool eanOnly : {false, true}) {
            Times best;
            for (int r = 0; r < g_repeats; ++r) {
                if (!MeasureOnce(session, eanOnly, r % 2 == 1, &best)) {
                    fprintf(stderr, "velmora_bench: a run failed\n");
                    return 1;
                }
            }
            uint64_t salesLines = 0;
            uint64_t inventoryLines = 0;
            const bool same = SameFiles(kSalesFile, kBaselineSalesFile, &salesLines) &&
                              SameFiles(kInventoryFile, kBaselineInventoryFile, &inventoryLines);
            allSame =
                allSame && same && salesLines == size && inventoryLines == uint64_t{kCards} * kWarehouses;
            PrintRow(size, "sales", eanOnly, best.salesLines, best.moduleSales, best.baselineSales,
                     best.walkSales);
            PrintRow(size, "inventory", eanOnly, best.inventoryLines, best.moduleInventory,
                     best.baselineInventory, best.walkInventory);
            if (!same) printf("  the module's files differ from the baseline's\n");
        }
        // One more run with the sampler: what the module's run adds to the process.
        if (!WriteOptionsFile(true)) return 1;
        row.beforeRun = CurrentMemory();
        MemorySampler sampler;
        session.Choose();
        row.duringRun = sampler.Stop();
        memoryRows.push_back(row);
    }

    session.Unload();
    double warmLoad = 1e30;
    for (int i = 0; i < kWarmLoads; ++i) {
        tarnok::HostSession again(VELMORA_DLL);
        const int64_t start = Now();
        again.Load();
        warmLoad = std::min(warmLoad, Seconds(Now() - start));
    }

    printf("\nmodule load and binding (LoadLibrary of %s until it returns): first %.2f ms, again %.2f ms\n",
           VELMORA_DLL, firstLoad * 1e3, warmLoad * 1e3);
    printf("\nmemory (MiB)  %9s  %12s  %10s  %21s  %21s\n", "lines", "tables full", "host store",
           "before run WS/private", "run adds WS/private");
    for (const MemoryRow& row : memoryRows) {
        printf(
            "              %9u  %12.1f  %10.1f  %10.1f/%-10.1f  %10.1f/%-10.1f\n", row.size,
            static_cast<double>(row.info.recordBytes) / kMiB,
            static_cast<double>(row.info.storedBytes) / kMiB,
            static_cast<double>(row.beforeRun.workingSet) / kMiB,
            static_cast<double>(row.beforeRun.privateBytes) / kMiB,
            (static_cast<double>(row.duringRun.workingSet) - static_cast<double>(row.beforeRun.workingSet)) /
                kMiB,
            (static_cast<double>(row.duringRun.privateBytes) -
             static_cast<double>(row.beforeRun.privateBytes)) /
                kMiB);
    }
    const Memory end = CurrentMemory();
    printf(
        "process peak: working set %.1f MiB, private bytes now %.1f MiB (tables of %u lines as full records: "
        "%.1f MiB)\n",
        static_cast<double>(end.peakWorkingSet) / kMiB, static_cast<double>(end.privateBytes) / kMiB,
        memoryRows.back().size, static_cast<double>(memoryRows.back().info.recordBytes) / kMiB);
    printf("files: the module's equal the baseline's byte for byte, with the expected line counts: %s\n",
           allSame ? "yes" : "NO");
    return allSame ? 0 : 1;
}
