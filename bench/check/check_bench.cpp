// Benchmark of velmora-check (not a test). It writes the files the module would have
// written and runs the native velmora-check program on them as a child process,
// measuring the child's processor time (user and system, from the kernel) and peak
// memory:
//
// 1. One shop's year: 12 deliveries with 1,000,000 sales lines in all and their
//    inventory files. A mawk scan that sums the line lengths of the same files and the
//    checker (--shops over that one shop, on one thread and with the default jobs) run
//    in turn, round after round; it prints each round, then the median ratios of
//    processor time with their spread and the lines per second. Each round also runs
//    one mawk per delivery, one after another and then all at once, to show what
//    every core at work costs a program without threads of its own.
// 2. A tree of 32 shops: wall time with the default jobs against --jobs 1, again in
//    alternating pairs.
//
//   velmora_check_bench PROGRAM MAWK [FOLDER] [PAIRS]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "contracts/ean.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDeliveries = 12;
constexpr long kYearSalesLines = 1000000;
constexpr int kLinesPerDocument = 10;
constexpr int kInventoryLines = 1000;
constexpr int kTreeShops = 32;
constexpr long kTreeSalesLines = 200000;  // per shop

// A valid EAN-13 from twelve digits.
std::string Ean(long n) {
    char digits[32];
    snprintf(digits, sizeof(digits), "590%09ld0", n % 1000000000L);
    SetCheckDigit(digits, 13, false);
    return digits;
}

// A day of 2026 as YYYYMMDD, day 0 being 1 January.
std::string Day(int day) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    while (month < 11 && day >= kDays[month]) day -= kDays[month++];
    char text[32];
    snprintf(text, sizeof(text), "2026%02d%02d", month + 1, day + 1);
    return text;
}

// Writes one shop's year below `shop` as the module would have, one delivery a month
// in folders named 2026-01 to 2026-12; adds every export file's path to `files`.
void WriteShop(const fs::path& shop, long salesLines, std::vector<std::string>* files) {
    const std::string jba = "VF-0042             ";  // 20 columns
    long line = 0;
    long document = 0;
    long inventory = 0;
    char buffer[512];
    for (int d = 0; d < kDeliveries; ++d) {
        char name[16];
        snprintf(name, sizeof(name), "2026-%02d", d + 1);
        const fs::path folder = shop / name;
        fs::create_directories(folder / "VELMORA");
        const fs::path salesPath = folder / "VELMORA" / "SALES.TXT";
        FILE* sales = fopen(salesPath.c_str(), "wb");
        const long last = salesLines * (d + 1) / kDeliveries;
        const long first = line;
        while (line < last) {
            ++document;
            const std::string date = Day(d * 30 + static_cast<int>((line - first) * 28 / (last - first)));
            for (int i = 0; i < kLinesPerDocument && line < last; ++i) {
                ++line;
                const int n = snprintf(buffer, sizeof(buffer), "R   %s%05ld%50s%c%05d%010d%s%d%08ld\r\n",
                                       date.c_str(), document % 100000, Ean(line % 5000).c_str(), '+', 1 + i,
                                       100 + i, jba.c_str(), 26, line);
                fwrite(buffer, 1, static_cast<size_t>(n), sales);
            }
        }
        fputs("END", sales);
        fclose(sales);
        const fs::path stockPath = folder / "VELMORA" / "INVENTORY.TXT";
        FILE* stock = fopen(stockPath.c_str(), "wb");
        const std::string runDate = Day(d * 30 + 29);
        for (int i = 0; i < kInventoryLines; ++i) {
            const int n = snprintf(buffer, sizeof(buffer), "R   %50s%05d%d%08ld%-11s%s\r\n", Ean(i).c_str(),
                                   i % 50, 26, ++inventory, "VF-0042", runDate.c_str());
            fwrite(buffer, 1, static_cast<size_t>(n), stock);
        }
        fputs("END", stock);
        fclose(stock);
        files->push_back(salesPath.string());
        files->push_back(stockPath.string());
    }
}

// One run of a program: its processor and wall time, peak memory and exit status.
struct Run {
    double cpu = 0;
    double wall = 0;
    long peakKiB = 0;
    int status = -1;
};

Run RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    fflush(stdout);  // the child must not print what is buffered here
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        if (freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int raw = 0;
    rusage usage{};
    wait4(child, &raw, 0, &usage);
    Run run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

// Several runs of a program, one child process each, all at once or one after another:
// their processor time summed, and the wall time until the last one ends.
Run RunMany(const std::string& program, const std::vector<std::vector<std::string>>& runs, bool atOnce) {
    fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    Run all;
    all.status = 0;
    const auto wait = [&all](pid_t child) {
        int raw = 0;
        rusage usage{};
        wait4(child, &raw, 0, &usage);
        all.cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        all.peakKiB = std::max(all.peakKiB, usage.ru_maxrss);
        if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) all.status = 1;
    };
    for (const std::vector<std::string>& arguments : runs) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            if (freopen("/dev/null", "w", stdout) == nullptr) _exit(127);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        if (atOnce) {
            children.push_back(child);
        } else {
            wait(child);
        }
    }
    for (const pid_t child : children) wait(child);
    all.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return all;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Min(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }
double Max(const std::vector<double>& values) { return *std::max_element(values.begin(), values.end()); }

// The load average of the last minute, as the kernel tells it.
std::string Load() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3) return "unknown";
    char text[64];
    snprintf(text, sizeof(text), "%.2f %.2f %.2f", load[0], load[1], load[2]);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: velmora_check_bench PROGRAM MAWK [FOLDER] [PAIRS]\n");
        return 2;
    }
    const std::string program = fs::absolute(argv[1]).string();
    const std::string mawk = argv[2];
    const fs::path root = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "velmora_check_bench";
    const int pairs = argc > 4 ? std::max(1, atoi(argv[4])) : 7;
    int failures = 0;
    printf("machine: %u hardware threads, load %s; files in %s\n", std::thread::hardware_concurrency(),
           Load().c_str(), root.c_str());

    // 1. One shop's year against the mawk scan.
    fs::remove_all(root);
    std::vector<std::string> files;
    WriteShop(root / "year" / "shop", kYearSalesLines, &files);
    uintmax_t bytes = 0;
    for (const std::string& file : files) bytes += fs::file_size(file);
    const long lines = kYearSalesLines + kDeliveries * kInventoryLines;
    printf("\none shop's year: %d deliveries, %ld sales and %d inventory lines, %ld documents, %.0f MB\n",
           kDeliveries, kYearSalesLines, kDeliveries * kInventoryLines, kYearSalesLines / kLinesPerDocument,
           static_cast<double>(bytes) / 1e6);
    std::vector<std::string> scan = {"{ n += length($0) } END { print n }"};
    scan.insert(scan.end(), files.begin(), files.end());
    // The yardstick on every core as the checker's default jobs use them: one mawk per
    // delivery, all at once against one after another (what the machine's shared
    // caches, memory and cores cost a program without threads of its own).
    std::vector<std::vector<std::string>> scanEach;
    for (size_t f = 0; f + 1 < files.size(); f += 2) scanEach.push_back({scan[0], files[f], files[f + 1]});
    // Each round: mawk, the checker on one thread, the checker with the default jobs,
    // mawk once per delivery one after another and all at once.
    const std::vector<std::string> checkOne = {"--shops", (root / "year").string(), "--jobs", "1"};
    const std::vector<std::string> checkAll = {"--shops", (root / "year").string()};
    std::vector<double> oneCpu;
    std::vector<double> allCpu;
    std::vector<double> mawkCpu;
    std::vector<double> oneRatios;
    std::vector<double> allRatios;
    std::vector<double> allWall;
    std::vector<double> mawkEachCpu;
    std::vector<double> mawkSpreadRatios;   // mawk per delivery at once / one after another
    std::vector<double> checkSpreadRatios;  // default jobs / --jobs 1
    long peakKiB = 0;
    for (int p = 0; p < pairs; ++p) {
        const Run reader = RunProgram(mawk, scan);
        const Run one = RunProgram(program, checkOne);
        const Run all = RunProgram(program, checkAll);
        const Run inTurn = RunMany(mawk, scanEach, false);
        const Run readers = RunMany(mawk, scanEach, true);
        failures += (reader.status != 0 ? 1 : 0) + (one.status != 0 ? 1 : 0) + (all.status != 0 ? 1 : 0) +
                    (readers.status != 0 ? 1 : 0) + (inTurn.status != 0 ? 1 : 0);
        mawkEachCpu.push_back(readers.cpu);
        mawkSpreadRatios.push_back(readers.cpu / inTurn.cpu);
        checkSpreadRatios.push_back(all.cpu / one.cpu);
        mawkCpu.push_back(reader.cpu);
        oneCpu.push_back(one.cpu);
        allCpu.push_back(all.cpu);
        allWall.push_back(all.wall);
        oneRatios.push_back(one.cpu / reader.cpu);
        allRatios.push_back(all.cpu / reader.cpu);
        peakKiB = std::max({peakKiB, one.peakKiB, all.peakKiB});
        printf(
            "  round %d: mawk %.3f s; velmora-check --jobs 1 %.3f s (%.2f), default jobs %.3f s (%.2f; wall "
            "%.3f s, peak %.1f MiB); mawk per delivery in turn %.3f s, at once %.3f s\n",
            p + 1, reader.cpu, one.cpu, one.cpu / reader.cpu, all.cpu, all.cpu / reader.cpu, all.wall,
            static_cast<double>(all.peakKiB) / 1024.0, inTurn.cpu, readers.cpu);
    }
    printf(
        "processor time, median: mawk %.3f s, velmora-check --jobs 1 %.3f s, default jobs %.3f s; mawk per "
        "delivery at once %.3f s\n",
        Median(mawkCpu), Median(oneCpu), Median(allCpu), Median(mawkEachCpu));
    printf("ratio to mawk, --jobs 1: median %.2f (spread %.2f to %.2f over %d rounds; target at most 2)\n",
           Median(oneRatios), Min(oneRatios), Max(oneRatios), pairs);
    printf("ratio to mawk, default jobs: median %.2f (spread %.2f to %.2f)\n", Median(allRatios),
           Min(allRatios), Max(allRatios));
    printf(
        "on every core against one, processor time: mawk once per delivery, all at once / one after another: "
        "median %.2f (spread %.2f to %.2f); velmora-check default jobs / --jobs 1: median %.2f (spread %.2f "
        "to %.2f)\n",
        Median(mawkSpreadRatios), Min(mawkSpreadRatios), Max(mawkSpreadRatios), Median(checkSpreadRatios),
        Min(checkSpreadRatios), Max(checkSpreadRatios));
    printf(
        "rate: %.1f million lines per second of processor time (--jobs 1), %.1f million per second of wall "
        "time (default jobs); peak memory %.1f MiB\n",
        static_cast<double>(lines) / Median(oneCpu) / 1e6, static_cast<double>(lines) / Median(allWall) / 1e6,
        static_cast<double>(peakKiB) / 1024.0);
    fs::remove_all(root);

    // 2. A tree of shops on every core against one.
    files.clear();
    for (int s = 0; s < kTreeShops; ++s) {
        char name[32];
        snprintf(name, sizeof(name), "shop%02d", s + 1);
        WriteShop(root / "tree" / name, kTreeSalesLines, &files);
    }
    printf("\na tree of %d shops, each %d deliveries with %ld sales lines: %ld lines in all\n", kTreeShops,
           kDeliveries, kTreeSalesLines, kTreeShops * (kTreeSalesLines + kDeliveries * kInventoryLines));
    const std::vector<std::string> tree = {"--shops", (root / "tree").string()};
    const std::vector<std::string> treeOne = {"--shops", (root / "tree").string(), "--jobs", "1"};
    std::vector<double> wallAll;
    std::vector<double> wallOne;
    std::vector<double> speedups;
    const int treePairs = std::max(1, (pairs + 1) / 2);
    for (int p = 0; p < treePairs; ++p) {
        const Run all = RunProgram(program, tree);
        const Run one = RunProgram(program, treeOne);
        if (all.status != 0 || one.status != 0) ++failures;
        wallAll.push_back(all.wall);
        wallOne.push_back(one.wall);
        speedups.push_back(one.wall / all.wall);
        printf(
            "  pair %d: default jobs %.3f s wall (%.3f s processor, peak %.1f MiB), --jobs 1 %.3f s wall: "
            "%.2f times\n",
            p + 1, all.wall, all.cpu, static_cast<double>(all.peakKiB) / 1024.0, one.wall,
            one.wall / all.wall);
    }
    printf(
        "wall time: default jobs median %.3f s, --jobs 1 median %.3f s; faster by a median %.2f times "
        "(spread %.2f to %.2f over %d pairs; target at least 4)\n",
        Median(wallAll), Median(wallOne), Median(speedups), Min(speedups), Max(speedups), treePairs);
    printf("load afterwards: %s\n", Load().c_str());
    fs::remove_all(root);
    if (failures > 0)
        fprintf(stderr, "velmora_check_bench: %d run(s) did not find the deliveries undamaged\n", failures);
    return failures > 0 ? 1 : 0;
}
