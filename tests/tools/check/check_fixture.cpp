// The checker's test fixture (see check_fixture.h).
#include "check_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <utility>

#include "contracts/export_columns.h"
#include "tools/check/check_command.h"
#include "tools/check/findings.h"

namespace checktest {

namespace fs = std::filesystem;

// Pads but never cuts: a text as wide as the column or wider comes back whole and moves the
// columns after it to the right.
std::string Right(size_t width, const std::string& text) {
    return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string Left(size_t width, const std::string& text) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

// Only the EAN and JBA number are padded here; the other texts go in as given, so the caller
// brings them at full width. With a five-digit document number the line has 4+8+5+50+1+5+10+20+2+8
// = 113 characters.
std::string SalesText(const std::string& date, const std::string& document, const std::string& ean, char sign,
                      const std::string& quantity, const std::string& amount, const std::string& jba,
                      const std::string& year, const std::string& number) {
    return "R   " + date + document + Right(50, ean) + sign + quantity + amount + Left(20, jba) + year +
           number;
}

// The JBA column is 11 wide here against 20 in a sales line, and the date stands last:
// 4+50+5+2+8+11+8 = 88 characters.
std::string InventoryText(const std::string& ean, const std::string& stock, const std::string& year,
                          const std::string& number, const std::string& jba, const std::string& date) {
    return "R   " + Right(50, ean) + stock + year + number + Left(11, jba) + date;
}

namespace {

// A line printed with one of the module's formats, without its line end.
template <typename... Args>
std::string ModuleLine(const char* format, Args... args) {
    char text[512];
    const int n = snprintf(text, sizeof(text), format, args...);
    // The count from snprintf leaves out the closing NUL, so n - 1 drops exactly the last
    // character printed. The count is used unchecked: a line has to fit in 511 characters.
    return std::string(text, static_cast<size_t>(n) - 1);
}

}  // namespace

std::string ModuleSales(const char* date, int year, const char* amount, const char* jba, int32_t number) {
    return ModuleLine(exportfile::kSalesLineFormat, exportfile::kRecordType, date, "00012", "96385074", '+',
                      2, amount, jba, year, number);
}
std::string ModuleInventory(const char* jba, int32_t number) {
    return ModuleLine(exportfile::kInventoryLineFormat, exportfile::kRecordType, "96385074", 2, 26, number,
                      jba, "20261218");
}

std::string OptionsBytes(const std::string& jba, uint16_t eanOnly, int32_t sales, int32_t inventory) {
    std::string bytes(1153, '\0');
    // Overwrites in place, so the record keeps its length and the later offsets hold. A number of
    // up to 21 characters ends before EanOnly at 39.
    bytes.replace(18, jba.size(), jba);
    bytes[39] = static_cast<char>(eanOnly & 0xFF);
    bytes[40] = static_cast<char>(eanOnly >> 8);
    // The lowest byte goes first: 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(1145 + i)] =
            static_cast<char>((static_cast<uint32_t>(sales) >> (8 * i)) & 0xFF);
        bytes[static_cast<size_t>(1149 + i)] =
            static_cast<char>((static_cast<uint32_t>(inventory) >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// Replaces a file that is already there; its folder must exist. Binary mode keeps the bytes as
// given on Windows too. When the file cannot be opened, ASSERT_NE leaves only this function, and
// the caller runs on with the failure recorded.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    FILE* file = fopen(path.string().c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

// The random number keeps test processes that run side by side out of each other's folders. The
// old current directory is noted before the change, for the destructor to go back to.
ScratchFolder::ScratchFolder(const std::string& name) {
    std::random_device random;
    path_ = fs::temp_directory_path() / ("velmora_check_" + name + "_" + std::to_string(random()));
    fs::remove_all(path_);
    fs::create_directories(path_);
    previous_ = fs::current_path();
    fs::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code error;
    // Goes back first, because Windows does not remove a folder that is some process's current
    // directory. The error_code forms keep a failed cleanup from throwing out of the destructor.
    fs::current_path(previous_, error);
    fs::remove_all(path_, error);
}

namespace {

// A number column: "%08d".
std::string Number(int64_t n) {
    std::string text = std::to_string(n);
    return std::string(text.size() < 8 ? 8 - text.size() : 0, '0') + text;
}

}  // namespace

std::string ReadAll(FILE* file) {
    // Writing left the position at the end; a stream also needs a repositioning call between
    // writing and reading.
    rewind(file);
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0;) text.append(buffer, n);
    fclose(file);
    return text;
}

Outcome RunCommand(const std::vector<std::string>& arguments) {
    FILE* out = tmpfile();
    FILE* err = tmpfile();
    const int status = exportcheck::RunCheckCommand(arguments, out, err);
    Outcome outcome{.status = status, .out = ReadAll(out), .err = ReadAll(err)};
    outcome.report = outcome.out + outcome.err;
    return outcome;
}

void WriteDelivery(const Delivery& delivery) {
    const fs::path folder = delivery.folder;
    const fs::path files = delivery.direct ? folder : folder / "VELMORA";
    fs::create_directories(files);
    // Holds the last number used, so it starts one below the first and is raised before each line.
    // With no lines written, the options record gets salesFrom - 1.
    int32_t sales = delivery.salesFrom - 1;
    // The flag alone decides: an empty list without it still gives a SALES.TXT that holds just
    // END.
    if (!delivery.noSales) {
        std::string text;
        for (const Document& document : delivery.sales) {
            if (document.from != 0) sales = document.from - 1;
            for (int i = 0; i < document.lines; ++i) {
                text += SalesText(document.date, document.number, "5901234123457", '+', "00002", "0000000123",
                                  delivery.jba, document.date.substr(2, 2), Number(++sales)) +
                        kCrLf;
            }
        }
        WriteBytes(files / "SALES.TXT", text + "END");
    }
    int32_t inventory = delivery.inventoryFrom - 1;
    if (!delivery.inventoryDate.empty()) {
        std::string text;
        for (int i = 0; i < delivery.inventoryLines; ++i) {
            text +=
                InventoryText("96385074", "00005", delivery.inventoryDate.substr(2, 2), Number(++inventory),
                              delivery.inventoryJba.empty() ? delivery.jba : delivery.inventoryJba,
                              delivery.inventoryDate) +
                kCrLf;
        }
        WriteBytes(files / "INVENTORY.TXT", text + "END");
    }
    // Written last, when both counters stand at their final numbers, and beside VELMORA rather
    // than in it.
    if (delivery.optionsFile)
        WriteBytes(folder / "Velmora.dat", OptionsBytes(delivery.jba, 0, sales, inventory));
}

Delivery First() {
    return {.folder = "d1",
            .sales = {{"20261103", "00001", 2}, {"20261110", "00002", 3}},
            .salesFrom = 1,
            .inventoryDate = "20261110",
            .inventoryFrom = 1};
}
Delivery Second() {
    return {.folder = "d2",
            .sales = {{"20261115", "00003", 2}, {"20261120", "00004", 1}},
            .salesFrom = 6,
            .inventoryDate = "20261120",
            .inventoryFrom = 3};
}
Delivery Third() {
    return {.folder = "d3",
            .sales = {{"20261125", "00005", 2}},
            .salesFrom = 9,
            .inventoryDate = "20261130",
            .inventoryFrom = 5};
}

void WriteReportTree() {
    // shop-a: a gap and a document sent again between its two months.
    WriteDelivery({.folder = "tree/shop-a/2026-10",
                   .sales = {{"20261003", "00001", 2}, {"20261010", "00002", 3}},
                   .inventoryDate = "20261031"});
    WriteDelivery({.folder = "tree/shop-a/2026-11",
                   .sales = {{"20261010", "00002", 1}, {"20261105", "00003", 2}},
                   .salesFrom = 8,
                   .inventoryDate = "20261130",
                   .inventoryFrom = 3});
    // shop-b: names lower-cased on the way, a Polish letter in the JBA number (Mazovia Ł).
    WriteDelivery({.folder = "tree/shop-b/2026-11",
                   .sales = {{"20261105", "00001", 1}},
                   .inventoryDate = "20261130",
                   .jba = "JBA-\x9C"});
    // By way of another name: a file system that ignores case keeps a rename to the
    // same name in another case as it was.
    for (const auto& [from, to] :
         {std::pair<const char*, const char*>{"VELMORA/SALES.TXT", "VELMORA/sales.txt"},
          {"VELMORA", "velmora"}}) {
        const fs::path folder = "tree/shop-b/2026-11";
        // The file is renamed before its folder, while the path through VELMORA still holds.
        fs::rename(folder / from, folder / "renamed");
        fs::rename(folder / "renamed", folder / to);
    }
    // =shop-c: a name that a spreadsheet would run, with no delivery folder.
    fs::create_directories("tree/=shop-c");
}

}  // namespace checktest
