// Benchmark of velmora-desk (not a test). It writes the files the module would have
// written and runs the desk and its yardsticks as child processes, in wall time:
//
// 1. One shop's year, 12 deliveries with 1,000,000 sales lines in all, loaded into a
//    fresh SQLite desk, against the sqlite3 shell's .import of the same rows (the
//    desk's own sales_lines, as CSV) into the same table of an empty desk; in pairs.
// 2. The same year loaded into PostgreSQL, against a COPY FROM of the same rows into
//    the same table (psql's \copy, which streams the file as COPY FROM STDIN); in pairs,
//    where a server is given.
// 3. A tree of 200 shops × 12 months loaded once, then loaded again unchanged.
//
// Each pair prints its figures; then the median ratio with its spread (lowest and
// highest).
//
//   velmora_desk_bench DESK SQLITE3 PSQL FOLDER PAIRS [POSTGRESQL-URL]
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

constexpr int kMonths = 12;
constexpr long kYearSalesLines = 1000000;
constexpr int kLinesPerDocument = 10;

std::string Ean(long n) {
    char digits[32];
    snprintf(digits, sizeof(digits), "590%09ld0", n % 1000000000L);
    SetCheckDigit(digits, 13, false);
    return digits;
}

// One shop's year of `salesLines` sales lines and `stockLines` inventory lines a month,
// one delivery folder a month (2026-01 to 2026-12), every number continuing.
void WriteShop(const fs::path& shop, long salesLines, int stockLines) {
    char line[512];
    long number = 0;
    long document = 0;
    long stockNumber = 0;
    for (int month = 1; month <= kMonths; ++month) {
        char name[16];
        snprintf(name, sizeof(name), "2026-%02d", month);
        fs::create_directories(shop / name / "VELMORA");
        FILE* sales = fopen((shop / name / "VELMORA" / "SALES.TXT").c_str(), "wb");
        const long last = salesLines * month / kMonths;
        while (number < last) {
            ++document;
            char date[16];
            snprintf(date, sizeof(date), "2026%02d%02ld", month, 1 + (document % 28));
            for (int i = 0; i < kLinesPerDocument && number < last; ++i) {
                ++number;
                const int n = snprintf(line, sizeof(line), "R   %s%05ld%50s%c%05d%010d%-20s%d%08ld\r\n", date,
                                       document % 100000, Ean(number % 5000).c_str(), '+', 1 + i, 100 + i,
                                       "VF-0042", 26, number);
                fwrite(line, 1, static_cast<size_t>(n), sales);
            }
        }
        fputs("END", sales);
        fclose(sales);
        FILE* stock = fopen((shop / name / "VELMORA" / "INVENTORY.TXT").c_str(), "wb");
        for (int i = 0; i < stockLines; ++i) {
            const int n = snprintf(line, sizeof(line), "R   %50s%05d%d%08ld%-11s2026%02d28\r\n",
                                   Ean(i).c_str(), i % 50, 26, ++stockNumber, "VF-0042", month);
            fwrite(line, 1, static_cast<size_t>(n), stock);
        }
        fputs("END", stock);
        fclose(stock);
    }
}

// Runs a command line through the shell; its wall time in seconds, or stops the bench
// where it fails.
double Timed(const std::string& command) {
    fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
        fprintf(stderr, "bench: failed (%d): %s\n", status, command.c_str());
        std::exit(2);
    }
    return seconds;
}

void Quiet(const std::string& command) { Timed(command + " >/dev/null"); }

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct Spread {
    double median, lowest, highest;
};

Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

void PrintRatio(const char* what, const std::vector<double>& ratios, double goal) {
    const Spread s = SpreadOf(ratios);
    printf("%s: median %.2f (lowest %.2f, highest %.2f) over %zu pairs; the goal: at most %.2f\n", what,
           s.median, s.lowest, s.highest, ratios.size(), goal);
}

// A URL with a schema of its own, made empty.
std::string Schema(const std::string& psql, const std::string& url, const std::string& schema) {
    Quiet(psql + " -q " + Quote(url) + " -c " +
          Quote("SET client_min_messages = warning; DROP SCHEMA IF EXISTS " + schema +
                " CASCADE; CREATE SCHEMA " + schema));
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        fprintf(stderr, "usage: velmora_desk_bench DESK SQLITE3 PSQL FOLDER PAIRS [POSTGRESQL-URL]\n");
        return 2;
    }
    const std::string desk = argv[1];
    const std::string sqlite3 = argv[2];
    const std::string psql = argv[3];
    const fs::path folder = argv[4];
    const int pairs = std::max(5, std::atoi(argv[5]));
    const std::string postgres = argc > 6 ? argv[6] : "";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string year = (folder / "year").string();
    WriteShop(folder / "year" / "shop", kYearSalesLines, 1000);
    printf("one shop's year: %d deliveries, %ld sales lines, %d inventory lines\n", kMonths, kYearSalesLines,
           kMonths * 1000);

    // 1. SQLite: the desk's load against .import of the same rows.
    const std::string rows = (folder / "rows.csv").string();
    const std::string empty = (folder / "empty.sqlite").string();
    std::vector<double> ratios;
    for (int pair = 1; pair <= pairs; ++pair) {
        const std::string db = (folder / "desk.sqlite").string();
        fs::remove(db);
        const double load =
            Timed(Quote(desk) + " load " + Quote(year) + " --db " + Quote(db) + " >/dev/null");
        if (pair == 1) {
            Timed(Quote(sqlite3) + " -csv " + Quote(db) + " 'SELECT * FROM sales_lines' >" + Quote(rows));
            fs::copy_file(db, empty, fs::copy_options::overwrite_existing);
            Quiet(Quote(sqlite3) + " " + Quote(empty) + " 'DELETE FROM sales_lines; VACUUM'");
        }
        const std::string target = (folder / "import.sqlite").string();
        fs::copy_file(empty, target, fs::copy_options::overwrite_existing);
        const double import =
            Timed(Quote(sqlite3) + " " + Quote(target) + " '.import --csv " + rows + " sales_lines'");
        printf("sqlite pair %d: desk load %.3f s, .import %.3f s, ratio %.2f\n", pair, load, import,
               load / import);
        ratios.push_back(load / import);
    }
    PrintRatio("SQLite: the desk's load of the year over .import of its rows", ratios, 1.5);

    // 2. PostgreSQL: the desk's load against COPY FROM of the same rows.
    if (!postgres.empty()) {
        ratios.clear();
        const std::string copy = Schema(psql, postgres, "bench_copy");
        Quiet(Quote(desk) + " load " + Quote(year) + " --db " + Quote(copy));
        for (int pair = 1; pair <= pairs; ++pair) {
            const std::string url = Schema(psql, postgres, "bench_load");
            const double load =
                Timed(Quote(desk) + " load " + Quote(year) + " --db " + Quote(url) + " >/dev/null");
            Quiet(psql + " -q " + Quote(copy) + " -c 'TRUNCATE sales_lines'");
            const double copied = Timed(psql + " -q " + Quote(copy) + " -c " +
                                        Quote("\\copy sales_lines FROM '" + rows + "' CSV"));
            printf("postgresql pair %d: desk load %.3f s, COPY FROM %.3f s, ratio %.2f\n", pair, load, copied,
                   load / copied);
            ratios.push_back(load / copied);
        }
        PrintRatio("PostgreSQL: the desk's load of the year over COPY FROM of its rows", ratios, 1.5);
    } else {
        printf("PostgreSQL: no server given, left out\n");
    }

    // 3. 200 shops × 12 months, loaded again unchanged.
    const std::string tree = (folder / "tree").string();
    for (int shop = 0; shop < 200; ++shop) {
        char name[16];
        snprintf(name, sizeof(name), "shop%03d", shop);
        WriteShop(fs::path(tree) / name, 12 * 40, 20);
    }
    for (const std::string& url : {(folder / "tree.sqlite").string(),
                                   postgres.empty() ? std::string() : Schema(psql, postgres, "bench_tree")}) {
        if (url.empty()) continue;
        const char* engine = url.rfind("postgres", 0) == 0 ? "PostgreSQL" : "SQLite";
        const double first =
            Timed(Quote(desk) + " load " + Quote(tree) + " --db " + Quote(url) + " >/dev/null");
        std::vector<double> again;
        for (int run = 0; run < pairs; ++run)
            again.push_back(
                Timed(Quote(desk) + " load " + Quote(tree) + " --db " + Quote(url) + " >/dev/null"));
        const Spread s = SpreadOf(again);
        printf(
            "%s, 200 shops x 12 months (2,400 deliveries, 115,200 sales lines): first load %.2f s; loaded "
            "again "
            "unchanged: median %.3f s (lowest %.3f, highest %.3f) over %d runs; the goal: under 1 s\n",
            engine, first, s.median, s.lowest, s.highest, pairs);
    }
    fs::remove_all(folder);
    return 0;
}
