// Benchmark of velmora-check over a shop's history (not a test): writes 12 deliveries
// with 1,000,000 sales lines in all (and their inventory files), then runs the native
// velmora-check program on them several times, each time as a child process whose
// time and peak memory (the kernel's maximum resident set) are printed. Two more sets,
// the same lines in a tenth of the documents and the same documents in a tenth of the
// lines, show what the memory grows with.
//
//   velmora_check_bench PROGRAM [FOLDER] [RUNS]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "contracts/ean.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDeliveries = 12;
constexpr long kSalesLines = 1000000;
constexpr int kInventoryLines = 1000;

// One set of deliveries: its name, its sales lines in all and how many lines each
// document has.
struct Shape {
    const char* name;
    long salesLines;
    int linesPerDocument;
};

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

// Writes the deliveries below root as the module would have, one month each.
void WriteDeliveries(const fs::path& root, const Shape& shape) {
    const std::string jba = "VF-0042             ";  // 20 columns
    long line = 0;
    long document = 0;
    long inventory = 0;
    char buffer[512];
    for (int d = 0; d < kDeliveries; ++d) {
        const fs::path folder = root / shape.name / ("delivery" + std::to_string(d + 1));
        fs::create_directories(folder / "VELMORA");
        FILE* sales = fopen((folder / "VELMORA" / "SALES.TXT").c_str(), "wb");
        const long last = shape.salesLines * (d + 1) / kDeliveries;
        const long first = line;
        while (line < last) {
            ++document;
            const std::string date = Day(d * 30 + static_cast<int>((line - first) * 28 / (last - first)));
            for (int i = 0; i < shape.linesPerDocument && line < last; ++i) {
                ++line;
                const int n = snprintf(buffer, sizeof(buffer), "R   %s%05ld%50s%c%05d%010d%s%d%08ld\r\n",
                                       date.c_str(), document % 100000, Ean(line % 5000).c_str(), '+', 1 + i,
                                       100 + i, jba.c_str(), 26, line);
                fwrite(buffer, 1, static_cast<size_t>(n), sales);
            }
        }
        fputs("END", sales);
        fclose(sales);
        FILE* stock = fopen((folder / "VELMORA" / "INVENTORY.TXT").c_str(), "wb");
        const std::string runDate = Day(d * 30 + 29);
        for (int i = 0; i < kInventoryLines; ++i) {
            const int n = snprintf(buffer, sizeof(buffer), "R   %50s%05d%d%08ld%-11s%s\r\n", Ean(i).c_str(),
                                   i % 50, 26, ++inventory, "VF-0042", runDate.c_str());
            fwrite(buffer, 1, static_cast<size_t>(n), stock);
        }
        fputs("END", stock);
        fclose(stock);
    }
}

// One run of the program: wall time, peak memory and exit status.
struct Run {
    double seconds = 0;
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
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKiB = usage.ru_maxrss;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: velmora_check_bench PROGRAM [FOLDER] [RUNS]\n");
        return 2;
    }
    const std::string program = fs::absolute(argv[1]).string();
    const fs::path root = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "velmora_check_bench";
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
    // The first is the benchmark; the other two keep either its lines or its documents
    // and change the other figure tenfold.
    const Shape shapes[] = {{"1M-lines-100k-documents", kSalesLines, 10},
                            {"1M-lines-10k-documents", kSalesLines, 100},
                            {"100k-lines-100k-documents", kSalesLines / 10, 1}};
    printf("velmora-check over %d deliveries with %d inventory lines in all, in %s\n", kDeliveries,
           kDeliveries * kInventoryLines, root.c_str());
    int failures = 0;
    for (const Shape& shape : shapes) {
        fs::remove_all(root / shape.name);
        WriteDeliveries(root, shape);
        std::vector<std::string> folders;
        uintmax_t bytes = 0;
        for (int d = 0; d < kDeliveries; ++d) {
            folders.push_back((root / shape.name / ("delivery" + std::to_string(d + 1))).string());
            bytes += fs::file_size(fs::path(folders.back()) / "VELMORA" / "SALES.TXT");
        }
        printf("\n%s: %ld sales lines, %ld documents, %.0f MB of sales files\n", shape.name, shape.salesLines,
               (shape.salesLines + shape.linesPerDocument - 1) / shape.linesPerDocument,
               static_cast<double>(bytes) / 1e6);
        std::vector<double> seconds;
        std::vector<long> peaks;
        for (int r = 0; r < runs; ++r) {
            const Run run = RunProgram(program, folders);
            printf("  run %d: %.2f s, %.0f lines/s, peak memory %.1f MiB, exit status %d\n", r + 1,
                   run.seconds, static_cast<double>(shape.salesLines) / run.seconds,
                   static_cast<double>(run.peakKiB) / 1024.0, run.status);
            if (run.status != 0) ++failures;
            seconds.push_back(run.seconds);
            peaks.push_back(run.peakKiB);
        }
        std::sort(seconds.begin(), seconds.end());
        std::sort(peaks.begin(), peaks.end());
        printf("  time: best %.2f s, median %.2f s, worst %.2f s; peak memory %.1f to %.1f MiB\n",
               seconds.front(), seconds[seconds.size() / 2], seconds.back(),
               static_cast<double>(peaks.front()) / 1024.0, static_cast<double>(peaks.back()) / 1024.0);
        fs::remove_all(root / shape.name);
    }
    if (failures > 0)
        fprintf(stderr, "velmora_check_bench: %d run(s) did not find the deliveries undamaged\n", failures);
    return failures > 0 ? 1 : 0;
}
