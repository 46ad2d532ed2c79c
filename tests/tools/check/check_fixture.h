// What the checker's tests build: export lines from their columns, the options record's
// bytes, deliveries written into a temporary folder, and the check run on them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace checktest {

inline constexpr char kCrLf[] = "\r\n";

// A text right-aligned (filled with spaces on the left) or left-aligned in a column.
std::string Right(size_t width, const std::string& text);
std::string Left(size_t width, const std::string& text);

// A sales data line from its column texts, without its line end: type, date, document
// number, EAN in 50 columns, sign, quantity, amount, JBA number in 20, year, number.
std::string SalesText(const std::string& date, const std::string& document, const std::string& ean, char sign,
                      const std::string& quantity, const std::string& amount, const std::string& jba,
                      const std::string& year, const std::string& number);
// An inventory data line, without its line end: type, EAN in 50 columns, stock, year,
// number, JBA number in 11, date.
std::string InventoryText(const std::string& ean, const std::string& stock, const std::string& year,
                          const std::string& number, const std::string& jba, const std::string& date);

// The options record's bytes: the JBA number at 18, EanOnly at 39, the counters at
// 1145 and 1149, little-endian.
std::string OptionsBytes(const std::string& jba, uint16_t eanOnly, int32_t sales, int32_t inventory);

// The lines of one run, without their line ends: sales lines 6 to 8 of 17 and 18
// December 2026 (a return among them, and a document number of seven digits that moves
// the later columns right), inventory lines 1 to 3 of 18 December (the last one with no
// EAN), all of the JBA number "JBA-4711". Inline, so that they are made before the
// tables of any test that includes this.
inline const std::string kSales1 =
    SalesText("20261217", "00012", "5901234123457", '+', "00002", "0000000123", "JBA-4711", "26", "00000006");
inline const std::string kSales2 =
    SalesText("20261217", "00013", "4006381333931", '-', "-0001", "-000000010", "JBA-4711", "26", "00000007");
inline const std::string kSales3 =
    SalesText("20261218", "1234567", "96385074", '+', "00003", "0000001000", "JBA-4711", "26", "00000008");
inline const std::string kStock1 =
    InventoryText("5901234123457", "00002", "26", "00000001", "JBA-4711", "20261218");
inline const std::string kStock2 =
    InventoryText("5901234123457", "00005", "26", "00000002", "JBA-4711", "20261218");
inline const std::string kStock3 = InventoryText("", "-0001", "26", "00000003", "JBA-4711", "20261218");

// Lines printed with the module's own formats, without their line ends: a sales line of
// document 00012 and EAN 96385074, an inventory line of that EAN on 18 December 2026.
std::string ModuleSales(const char* date, int year, const char* amount, const char* jba, int32_t number);
std::string ModuleInventory(const char* jba, int32_t number);

void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// A folder of its own below the system's temporary folder, removed afterwards; the
// current directory is that folder while it lives, so that deliveries are named by
// short relative names.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// A sales document of a delivery: its date, number and count of lines.
struct Document {
    std::string date{};    // YYYYMMDD
    std::string number{};  // the column: five digits
    int lines = 1;
    int32_t from = 0;  // where not 0: the number of its first line, leaving a gap before it
};

// One delivery as the module would have written it.
struct Delivery {
    std::string folder{};
    std::vector<Document> sales{};  // no SALES.TXT when empty and noSales
    bool noSales = false;
    int32_t salesFrom = 1;        // number of the first sales line
    std::string inventoryDate{};  // no INVENTORY.TXT when empty
    int inventoryLines = 2;
    int32_t inventoryFrom = 1;
    bool optionsFile = true;  // Velmora.dat with the counters at the last numbers
    bool direct = false;      // the files directly in the folder, not under VELMORA/
    std::string jba = "JBA-4711";
    std::string inventoryJba{};  // INVENTORY.TXT's, when not the same
};

// Writes the delivery's folder and files below the current directory.
void WriteDelivery(const Delivery& delivery);

// Three deliveries that follow each other, in d1, d2 and d3: November in three parts,
// the inventory at the end of each part.
Delivery First();
Delivery Second();
Delivery Third();

// The whole of a temporary file, read from its start; the file is closed.
std::string ReadAll(FILE* file);

// A command line run in this process: its exit status, report and messages, and the
// two as one (standard output, then standard error).
struct Outcome {
    int status{};
    std::string out{};
    std::string err{};
    std::string report{};
};
Outcome RunCommand(const std::vector<std::string>& arguments);

// The tree of shops whose reports are pinned by the golden files report_tree.json and
// report_tree.csv, below the current directory as "tree": damage across deliveries, names
// in another case, host text and a name that a spreadsheet would run.
void WriteReportTree();

// The command lines of those golden files, run in the folder that holds "tree".
struct ReportTreeGolden {
    const char* label;
    std::vector<std::string> arguments;
    const char* golden;  // its name in the golden folder
};
inline const ReportTreeGolden kReportTreeGoldens[] = {
    {.label = "tree as json",
     .arguments = {"--shops", "tree", "--format=json"},
     .golden = "report_tree.json"},
    {.label = "tree as csv", .arguments = {"--shops", "tree", "--format=csv"}, .golden = "report_tree.csv"},
    {.label = "one shop as csv",
     .arguments = {"--format", "csv", "tree/shop-a/2026-10", "tree/shop-a/2026-11"},
     .golden = "shop.csv"},
};

}  // namespace checktest
