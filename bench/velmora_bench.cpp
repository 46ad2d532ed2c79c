// Benchmark of the two export writers: the real velmora.dll, with its report chosen
// from the simulated host's menu under the unattended flag, against the host's own
// baseline of the same cursor walk, the same formatted writes and, with the EAN filter
// on, the same text-service calls of the EAN test, on synthetic host data at two sizes.
// Every figure is the median of alternating module/baseline pairs, with its spread.
// Prints lines per second, their ratio, the module's load time split into the system
// loader's part and the module's own attach, and the process's memory against the size
// of the host's tables.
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

#ifdef VELMORA_BENCH_CALLGRIND
#include <callgrind.h>
#endif

#include "bench/baseline.h"
#include "contracts/host_codes.h"
#include "contracts/report_options.h"
#include "framework/host_entries.h"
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
// first); each figure is the median of this many module/baseline pairs.
constexpr uint32_t kSizes[] = {250000, 1000000};
constexpr int kPairs = 11;
int g_pairs = kPairs;
// Loads of the module after the first, and passes of its attach on the linked-in copy.
constexpr int kWarmLoads = 9;
constexpr int kAttachPasses = 101;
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

// The thread's processor time (100 ns units) as seconds.
double ProcessorSeconds(int64_t units) { return static_cast<double>(units) / 1e7; }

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
    FILE* file = fopen(kOptionsFileName, "wb");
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

// One writer's run: the time that passed and the processor time of this thread, in
// seconds. On a shared machine the second counts only this run's own work.
struct Run {
    double wall = 0;
    double cpu = 0;
};

// The runs of one module/baseline pair.
struct Pair {
    Run moduleSales;
    Run moduleInventory;
    Run baselineSales;
    Run baselineInventory;
    Run walkSales;  // the baseline's walk without its writes
    Run walkInventory;
    int32_t salesLines = 0;
    int32_t inventoryLines = 0;
};

// The instruction count's marks (bench/instructions.sh runs the bench under callgrind):
// each measured run of a writer begins with the count set to zero and ends with a dump
// of it under the run's label. Off callgrind they cost a few instructions and do nothing.
bool UnderCallgrind() {
#ifdef VELMORA_BENCH_CALLGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}
void StartCount() {
#ifdef VELMORA_BENCH_CALLGRIND
    CALLGRIND_ZERO_STATS;
#endif
}
void EndCount([[maybe_unused]] const char* label) {
#ifdef VELMORA_BENCH_CALLGRIND
    CALLGRIND_DUMP_STATS_AT(label);
#endif
}
// The labels of the runs: "<side> <writer> <EAN filter>".
struct CountLabels {
    const char* moduleSales;
    const char* moduleInventory;
    const char* baselineSales;
    const char* baselineInventory;
};
constexpr CountLabels kCountLabels[] = {
    {"module sales off", "module inventory off", "baseline sales off", "baseline inventory off"},
    {"module sales on", "module inventory on", "baseline sales on", "baseline inventory on"}};
const CountLabels* g_labels = &kCountLabels[0];

// The host calls this at each HostTable request of the module's run: the sales writer
// begins with table 44, the inventory writer with table 49, as their clocks do.
void MarkModuleWriter(int32_t table) {
    if (table == 49) EndCount(g_labels->moduleSales);
    if (table == 44 || table == 49) StartCount();
}

// Both clocks now.
struct Clocks {
    int64_t wall;
    int64_t cpu;
};
Clocks ReadClocks() { return {Now(), TarnokThreadProcessorTime()}; }
Run Between(const Clocks& from, const Clocks& to) {
    return {Seconds(to.wall - from.wall), ProcessorSeconds(to.cpu - from.cpu)};
}

// The baseline's walk without writes, then its two writers; false when one fails.
bool MeasureBaseline(bool eanOnly, Pair* pair) {
    // Its files go before each run, as the module's do, so that both create theirs anew.
    DeleteFileA(kBaselineSalesFile);
    DeleteFileA(kBaselineInventoryFile);
    bench::BaselineOptions sales = BaselineOptionsFor(kBaselineSalesFile);
    bench::BaselineOptions inventory = BaselineOptionsFor(kBaselineInventoryFile);
    sales.eanOnly = inventory.eanOnly = eanOnly ? 1 : 0;
    sales.walkOnly = inventory.walkOnly = 1;
    const Clocks w0 = ReadClocks();
    bench::BaselineSales(sales);
    const Clocks w1 = ReadClocks();
    bench::BaselineInventory(inventory);
    const Clocks w2 = ReadClocks();
    pair->walkSales = Between(w0, w1);
    pair->walkInventory = Between(w1, w2);
    sales.walkOnly = inventory.walkOnly = 0;
    StartCount();
    const Clocks t0 = ReadClocks();
    pair->salesLines = bench::BaselineSales(sales);
    const Clocks t1 = ReadClocks();
    EndCount(g_labels->baselineSales);
    StartCount();
    pair->inventoryLines = bench::BaselineInventory(inventory);
    const Clocks t2 = ReadClocks();
    EndCount(g_labels->baselineInventory);
    pair->baselineSales = Between(t0, t1);
    pair->baselineInventory = Between(t1, t2);
    return pair->salesLines >= 0 && pair->inventoryLines >= 0;
}

// The module's report run, the session's choice step; false when it fails.
bool MeasureModule(tarnok::HostSession& session, bool eanOnly, Pair* pair) {
    // Every run is a shop's next run from the same stored counters: the files of the
    // run before are gone, as sent and archived, since a finished file that continues
    // the stored counter is one that an interrupted run left, and the module counts it.
    DeleteFileA(kSalesFile);
    DeleteFileA(kInventoryFile);
    if (!WriteOptionsFile(eanOnly)) return false;
    if (UnderCallgrind()) TarnokSetTableAskedHook(&MarkModuleWriter);
    const int result = session.Choose().result;
    const Clocks end = ReadClocks();
    if (UnderCallgrind()) {
        EndCount(g_labels->moduleInventory);
        TarnokSetTableAskedHook(nullptr);
    }
    if (result != 0) return false;
    // Each writer begins with its HostTable request: sales 44, inventory 49.
    const Clocks salesStart = {TarnokTableAskedAt(44), TarnokTableAskedAtProcessorTime(44)};
    const Clocks inventoryStart = {TarnokTableAskedAt(49), TarnokTableAskedAtProcessorTime(49)};
    if (salesStart.wall == 0 || inventoryStart.wall <= salesStart.wall) return false;
    pair->moduleSales = Between(salesStart, inventoryStart);
    pair->moduleInventory = Between(inventoryStart, end);
    return true;
}

// One baseline run and one module run, the module first on every second call, so that
// neither always meets the page cache the other left; false when either fails.
bool MeasurePair(tarnok::HostSession& session, bool eanOnly, bool moduleFirst, Pair* pair) {
    if (moduleFirst) return MeasureModule(session, eanOnly, pair) && MeasureBaseline(eanOnly, pair);
    return MeasureBaseline(eanOnly, pair) && MeasureModule(session, eanOnly, pair);
}

// The median of samples and their smallest and largest.
struct Spread {
    double median;
    double min;
    double max;
};
Spread SpreadOf(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const size_t n = samples.size();
    const double median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
    return {median, samples.front(), samples.back()};
}

// One writer's figures over the pairs: processor times, and each pair's ratio by both
// clocks.
struct WriterSamples {
    std::vector<double> module, baseline, walk, ratio, wallRatio;
    void Add(const Run& moduleRun, const Run& baselineRun, const Run& walkRun) {
        module.push_back(moduleRun.cpu);
        baseline.push_back(baselineRun.cpu);
        walk.push_back(walkRun.cpu);
        ratio.push_back(moduleRun.cpu / baselineRun.cpu);
        wallRatio.push_back(moduleRun.wall / baselineRun.wall);
    }
};

void PrintRow(uint32_t size, const char* writer, bool eanOnly, int32_t lines, const WriterSamples& samples) {
    const Spread module = SpreadOf(samples.module);
    const Spread baseline = SpreadOf(samples.baseline);
    const Spread ratio = SpreadOf(samples.ratio);
    const Spread wallRatio = SpreadOf(samples.wallRatio);
    printf(
        "%9u  %-9s  %-3s  %9d  %5.3f (%5.3f-%5.3f)  %5.3f (%5.3f-%5.3f)  %5.3f  %9.0f  %9.0f  "
        "%5.3f (%5.3f-%5.3f)  %5.3f (%5.3f-%5.3f)\n",
        size, writer, eanOnly ? "on" : "off", lines, module.median, module.min, module.max, baseline.median,
        baseline.min, baseline.max, SpreadOf(samples.walk).median, lines / module.median,
        lines / baseline.median, ratio.median, ratio.min, ratio.max, wallRatio.median, wallRatio.min,
        wallRatio.max);
}

// Loading the module (LoadLibrary, as the host's session does it) until it returns;
// seconds. The session frees it again.
double TimeLoad() {
    tarnok::HostSession again(VELMORA_DLL);
    const int64_t start = Now();
    again.Load();
    return Seconds(Now() - start);
}

// The module's own part of its attach, on its code linked into this program: the attach
// hook (its own path, the host module) and the start-up table's probes, which bind every
// host entry by ordinal. Seconds of one pass; 0 when a probe fails.
double TimeAttach() {
    host::ResetEntriesToUnbound();
    host::ModuleRecordForTests().hostHandle = nullptr;
    const int64_t start = Now();
    OnModuleAttach(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
    const int status = host::RunStartupTable();
    const double seconds = Seconds(Now() - start);
    return status == 0 ? seconds : 0;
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
        g_pairs = std::max(1, atoi(argv[2]));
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
    TarnokProfileWrite(hostcode::kProfileSection, hostcode::kProfileKey, "1");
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
    printf("  (bench/baseline.cpp); with the EAN filter on, the same text-service calls per code as the\n");
    printf("  module's EAN test (two copies, each leading zero deleted) and a check digit of its own;\n");
    printf(
        "  walk: the baseline without its writes. Seconds of this thread's processor time (the platform\n");
    printf(
        "  counts it in 10 ms steps), median (min-max) of %d module/baseline pairs after one warm-up pair,\n",
        g_pairs);
    printf("  the module first in every second pair; each ratio is one pair's, by processor time and by\n");
    printf("  the time that passed.\n");
    printf("  Call record off.\n\n");
    printf("%9s  %-9s  %-3s  %9s  %-19s  %-19s  %5s  %9s  %9s  %-19s  %s\n", "lines", "writer", "EAN",
           "written", "module cpu s", "base cpu s", "walk", "mod l/s", "base l/s", "module/base (cpu)",
           "(wall)");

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
            g_labels = &kCountLabels[eanOnly ? 1 : 0];
            WriterSamples sales;
            WriterSamples inventory;
            Pair pair;
            // One pair first as a warm-up, not counted: the caches, the host's store and
            // the files' folder as every later pair finds them. Instructions need none.
            for (int r = UnderCallgrind() ? 0 : -1; r < g_pairs; ++r) {
                if (!MeasurePair(session, eanOnly, r % 2 == 1, &pair)) {
                    fprintf(stderr, "velmora_bench: a run failed\n");
                    return 1;
                }
                if (r < 0) continue;
                sales.Add(pair.moduleSales, pair.baselineSales, pair.walkSales);
                inventory.Add(pair.moduleInventory, pair.baselineInventory, pair.walkInventory);
            }
            uint64_t salesLines = 0;
            uint64_t inventoryLines = 0;
            const bool same = SameFiles(kSalesFile, kBaselineSalesFile, &salesLines) &&
                              SameFiles(kInventoryFile, kBaselineInventoryFile, &inventoryLines);
            allSame =
                allSame && same && salesLines == size && inventoryLines == uint64_t{kCards} * kWarehouses;
            PrintRow(size, "sales", eanOnly, pair.salesLines, sales);
            PrintRow(size, "inventory", eanOnly, pair.inventoryLines, inventory);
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
    std::vector<double> loads;
    for (int i = 0; i < kWarmLoads; ++i) loads.push_back(TimeLoad());
    std::vector<double> attaches;
    for (int i = 0; i < kAttachPasses; ++i) attaches.push_back(TimeAttach());
    const Spread load = SpreadOf(loads);
    const Spread attach = SpreadOf(attaches);
    if (attach.min <= 0) {
        fprintf(stderr, "velmora_bench: the linked-in attach did not bind every entry\n");
        return 1;
    }
    printf("\nmodule load (LoadLibrary of %s until it returns): first %.2f ms; again %.2f ms (%.2f-%.2f),\n",
           VELMORA_DLL, firstLoad * 1e3, load.median * 1e3, load.min * 1e3, load.max * 1e3);
    printf("  of which the module's own attach (the attach hook and its %d bindings, timed on its code\n",
           host::kEntryCount);
    printf("  linked into this program, median of %d passes) %.3f ms (%.3f-%.3f), and the system loader's\n",
           kAttachPasses, attach.median * 1e3, attach.min * 1e3, attach.max * 1e3);
    printf("  part (mapping, relocation, imports, the runtime's start-up) %.2f ms\n",
           (load.median - attach.median) * 1e3);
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
