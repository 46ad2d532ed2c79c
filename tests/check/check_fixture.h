// What the checker's tests build: export lines from their columns, the options record's
// bytes, deliveries written into a temporary folder, and the check run on them.
#pragma once

#include <cstdint>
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

// A command line run in this process: its exit status, report and messages.
struct Outcome {
    int status{};
    std::string out{};
    std::string err{};
};
Outcome RunCommand(const std::vector<std::string>& arguments);

// The tree of shops whose reports are pinned by the golden files tree.json and
// tree.csv, below the current directory as "tree": damage across deliveries, names
// in another case, host text and a name that a spreadsheet would run.
void WriteReportTree();

// The command lines of those golden files, run in the folder that holds "tree".
struct ReportTreeGolden {
    const char* label;
    std::vector<std::string> arguments;
    const char* golden;  // its name in the golden folder
};
inline const ReportTreeGolden kReportTreeGoldens[] = {
    {.label = "tree as json", .arguments = {"--shops", "tree", "--format=json"}, .golden = "tree.json"},
    {.label = "tree as csv", .arguments = {"--shops", "tree", "--format=csv"}, .golden = "tree.csv"},
    {.label = "one shop as csv",
     .arguments = {"--format", "csv", "tree/shop-a/2026-10", "tree/shop-a/2026-11"},
     .golden = "shop.csv"},
};

}  // namespace checktest
