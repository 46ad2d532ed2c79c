// velmora-desk load (see load.h).
#include "tools/desk/load.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "tools/check/delivery_check.h"
#include "tools/check/export_check.h"
#include "tools/check/host_text.h"
#include "tools/check/line_reader.h"
#include "tools/check/shop_check.h"
#include "tools/desk/desk_status.h"
#include "tools/desk/judging.h"
#include "tools/desk/sha256.h"

namespace desk {

namespace ec = exportcheck;
namespace fs = std::filesystem;

namespace {

// One file of a delivery's folder, by its path below the folder.
struct FileHash {
    std::string path;
    int64_t bytes = 0;
    std::string sha256;
    // Equality covers path, size and digest together. Load compares whole vectors with it, place
    // by place, so both sides must be sorted by path before they meet.
    bool operator==(const FileHash&) const = default;
};

// Every regular file below the folder, hashed, in the byte order of their paths; an
// error where one cannot be read.
std::vector<FileHash> HashFolder(const fs::path& folder, std::string* error) {
    std::vector<FileHash> hashes;
    // The error_code overloads keep file system trouble from throwing, which matters because
    // HashFolder runs on InParallel's worker threads.
    std::error_code code;
    fs::recursive_directory_iterator it(folder, code);
    if (code) return hashes;
    std::vector<char> buffer(1 << 16);
    // When increment fails it sets `code` and turns the iterator into the end iterator, so the
    // loop stops by itself and the check after it reports the failure.
    for (; it != fs::recursive_directory_iterator(); it.increment(code)) {
        std::error_code ignored;
        // Directories get no entry of their own, so an empty subfolder added or removed later does
        // not count as a change to the delivery.
        if (!it->is_regular_file(ignored)) continue;
        FileHash hash;
        // The path is kept relative and with forward slashes, so the same delivery gives the same
        // entries when the whole tree is loaded from another root.
        hash.path = fs::relative(it->path(), folder, ignored).generic_string();
        FILE* in = fopen(it->path().c_str(), "rb");
        // One unreadable file does not stop the walk, but any error text makes Load skip the whole
        // delivery. Where several files fail, the last message stands.
        if (in == nullptr) {
            *error = it->path().string() + ": cannot be read";
            continue;
        }
        // The file goes through the digest in pieces of at most 65536 bytes, so memory use does
        // not grow with its size. `bytes` counts what was really read, not what the directory
        // entry claims.
        Sha256 sha;
        for (size_t n; (n = fread(buffer.data(), 1, buffer.size(), in)) > 0;) {
            sha.Update(buffer.data(), n);
            hash.bytes += static_cast<int64_t>(n);
        }
        // fread returns 0 both at the end of a file and on a read error. Only ferror tells them
        // apart, and without it a half-read file would pass as a complete, different one.
        if (ferror(in) != 0) *error = it->path().string() + ": cannot be read";
        fclose(in);
        hash.sha256 = sha.HexDigest();
        hashes.push_back(std::move(hash));
    }
    if (code) *error = folder.string() + ": cannot be listed: " + code.message();
    // Directory order is unspecified. HeldDeliveries sorts by the same rule, so equal sets of
    // files give equal vectors.
    std::sort(hashes.begin(), hashes.end(),
              [](const FileHash& a, const FileHash& b) { return a.path < b.path; });
    return hashes;
}

// The folders directly in `folder`, in the byte order of their names.
bool FoldersIn(const fs::path& folder, std::vector<std::string>* names, std::string* error) {
    std::error_code code;
    fs::directory_iterator it(folder, code);
    // A failure to open or to advance leaves `code` set and ends the loop. The names gathered
    // until then may be incomplete, which is why the caller must heed the false result.
    for (; !code && it != fs::directory_iterator(); it.increment(code)) {
        std::error_code ignored;
        if (it->is_directory(ignored)) names->push_back(it->path().filename().string());
    }
    if (code) {
        *error = folder.string() + ": cannot be listed: " + code.message();
        return false;
    }
    // This order carries through to Load, which stores a shop's deliveries one after the other in
    // it. ReadOpenFirstLines depends on the earlier folders being stored first.
    std::sort(names->begin(), names->end());
    return true;
}

// The month a delivery's sales fall in: of its first sales date, else of its
// inventory, else its folder's name where that is YYYY-MM.
std::optional<std::string> MonthOf(const ec::DeliveryResult& delivery, const std::string& folder) {
    // Takes a date written as YYYYMMDD: "20240315" gives "2024" from place 0 and "03" from place
    // 4, joined as "2024-03".
    auto month = [](const std::string& date) { return date.substr(0, 4) + "-" + date.substr(4, 2); };
    if (delivery.sales.firstDate) return month(*delivery.sales.firstDate);
    if (delivery.inventory.firstDate) return month(*delivery.inventory.firstDate);
    // Only the first seven characters are looked at, so a folder named "2024-03-second" still
    // gives "2024-03". The size test comes first and keeps the index and both substr calls within
    // the name.
    if (folder.size() >= 7 && folder[4] == '-' && ec::AllDigits(folder.substr(0, 4)) &&
        ec::AllDigits(folder.substr(5, 2)))
        return folder.substr(0, 7);
    return std::nullopt;
}

// Drops the trailing spaces that pad a fixed-width field, so "AB12  " is stored as "AB12". Spaces
// at the front or inside stay, and a field of nothing but spaces becomes empty.
std::string WithoutFill(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    return text.substr(0, end);
}

// The data lines of an export file that read, into their table: read once more with
// the checker's own line reader and parsers (their findings are the check's already).
void StoreLines(Database& db, int64_t deliveryId, int64_t shopId, const fs::path& path, bool sales,
                const ec::ExportFileResult& file, const std::string& preferredJba) {
    FILE* in = fopen(path.c_str(), "rb");
    // Throwing here reaches the catch in Load, which rolls the delivery back whole, so no delivery
    // is stored with its rows but without its lines.
    if (in == nullptr) throw DatabaseError(path.string() + ": cannot be read again to store its lines");
    // Both tables are filled by position: the Int and Text calls for a row below must follow the
    // order of the column names given here, and a column added in one place must be added in the
    // other.
    std::unique_ptr<BulkInsert> bulk =
        sales ? db.Bulk("sales_lines", {"delivery_id", "line_in_file", "shop_id", "line_number", "sale_date",
                                        "document_number", "document_seq", "ean", "sign", "quantity",
                                        "amount", "jba_number", "year_digit"})
              : db.Bulk("inventory_lines", {"delivery_id", "line_in_file", "shop_id", "line_number", "ean",
                                            "stock", "year_digit", "jba_number", "stock_date"});
    std::vector<ec::Finding> ignored;
    ec::LineReader reader(in, &ignored);
    ec::DataLine line;
    ec::SalesLine salesLine;
    ec::InventoryLine inventoryLine;
    ec::Finding fault;
    // The first line reads as the check read it, with the number that continues the
    // deliveries before where its delivery alone could not tell.
    std::optional<int64_t> expected = file.firstNumber;
    // Index of the document that the current line may belong to. It only moves forward, since
    // lines come in file order, so matching lines to documents takes a single pass over both.
    size_t document = 0;
    std::string text;
    while (reader.Next(&line)) {
        // A line that is too long is not parsed, so its number is unknown and the next line has no
        // number to be expected from it. The same reset follows a line that fails to parse.
        if (line.length > ec::kMaxLineChars) {
            expected.reset();
            continue;
        }
        text.assign(line.Text());
        if (sales) {
            if (!ec::ParseSalesLine(text, expected, &salesLine, &fault)) {
                expected.reset();
                continue;
            }
            while (document < file.documents.size() && file.documents[document].lastLine < line.index)
                ++document;
            const bool inDocument =
                document < file.documents.size() && file.documents[document].firstLine <= line.index;
            bulk->Int(deliveryId);
            bulk->Int(line.index);
            bulk->Int(shopId);
            bulk->Int(int64_t{salesLine.lineNumber});
            bulk->Text(salesLine.date);
            bulk->Text(salesLine.documentNumber);
            // The number stored is the document's place counted from 0, the same as `seq` in the
            // documents table that StoreDelivery fills from the same vector. -1 marks a line
            // outside every document.
            bulk->Int(inDocument ? static_cast<int64_t>(document) : int64_t{-1});
            bulk->Text(salesLine.ean);
            bulk->Text(std::string(1, salesLine.sign));
            bulk->Int(int64_t{salesLine.quantity});
            bulk->Int(salesLine.amount);
            bulk->Text(WithoutFill(salesLine.jbaNumber));
            bulk->Int(int64_t{salesLine.year});
            // The next line is parsed with this line's number plus one as its expectation: after
            // line number 41 the parser is given 42.
            expected = int64_t{salesLine.lineNumber} + 1;
        } else {
            // Unlike a sales line, an inventory line is also parsed with the preferred JBA number,
            // which StoreDelivery takes from the options file.
            if (!ec::ParseInventoryLine(text, preferredJba, expected, &inventoryLine, &fault)) {
                expected.reset();
                continue;
            }
            bulk->Int(deliveryId);
            bulk->Int(line.index);
            bulk->Int(shopId);
            bulk->Int(int64_t{inventoryLine.lineNumber});
            bulk->Text(inventoryLine.ean);
            bulk->Int(int64_t{inventoryLine.stock});
            bulk->Int(int64_t{inventoryLine.year});
            bulk->Text(WithoutFill(inventoryLine.jbaNumber));
            bulk->Text(inventoryLine.date);
            expected = int64_t{inventoryLine.lineNumber} + 1;
        }
        bulk->EndRow();
    }
    fclose(in);
    // Finish comes after the last EndRow, once the whole file has been read.
    bulk->Finish();
}

// A delivery of the tree, as this run finds it.
struct Found {
    std::string shop;
    std::string folder;
    fs::path path;
    std::vector<FileHash> hashes;
    // Not empty when hashing failed. The hashes are then incomplete and must not be compared with
    // those held, or missing entries would look like files that had gone.
    std::string hashError;
    // Filled only for a delivery that the desk did not hold when the run began; for the others it
    // stays as default-constructed and is not read.
    ec::DeliveryResult check;
};

// What the desk holds of a delivery: its id and its files' hashes.
struct Held {
    int64_t id = 0;
    std::vector<FileHash> hashes;
};

using HeldMap = std::map<std::pair<std::string, std::string>, Held>;

// Reads all deliveries with their file hashes in two queries, keyed by shop name and folder name,
// so that Load can tell unchanged deliveries apart without a query for each.
HeldMap HeldDeliveries(Database& db) {
    HeldMap held;
    auto deliveries = db.Prepare(
        "SELECT s.name, d.folder, d.delivery_id FROM deliveries d JOIN shops s ON s.shop_id = d.shop_id");
    while (deliveries->Step()) held[{deliveries->Text(0), deliveries->Text(1)}].id = deliveries->Int(2);
    auto hashes = db.Prepare(
        "SELECT s.name, d.folder, h.path, h.bytes, h.sha256 FROM file_hashes h JOIN deliveries d ON "
        "d.delivery_id = "
        "h.delivery_id JOIN shops s ON s.shop_id = d.shop_id");
    while (hashes->Step())
        held[{hashes->Text(0), hashes->Text(1)}].hashes.push_back(
            {hashes->Text(2), hashes->Int(3), hashes->Text(4)});
    for (auto& [key, delivery] : held) {
        // The query sets no order, so the hashes are sorted here by HashFolder's rule. Without it
        // the same files in another order would compare as changed and be refused.
        std::sort(delivery.hashes.begin(), delivery.hashes.end(),
                  [](const FileHash& a, const FileHash& b) { return a.path < b.path; });
    }
    return held;
}

// What changed between the files loaded and those found.
std::string Changes(const std::vector<FileHash>& before, const std::vector<FileHash>& now) {
    // Points into `before` rather than copying, so the map must not outlive that vector. What is
    // left in it after the loop over `now` is what has disappeared.
    std::map<std::string, const FileHash*> was;
    for (const FileHash& hash : before) was[hash.path] = &hash;
    std::string text;
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    // With a and b before, and a different a and a new c now, the text is "a changed, c added, b
    // gone": the files found come first in path order, then those missing.
    for (const FileHash& hash : now) {
        auto it = was.find(hash.path);
        if (it == was.end()) {
            add(hash.path + " added");
        } else {
            if (!(*it->second == hash)) add(hash.path + " changed");
            was.erase(it);
        }
    }
    for (const auto& [path, hash] : was) add(path + " gone");
    return text;
}

// Takes the highest id in use plus one. The callers insert the row in the same write transaction,
// so the number is not left open between reading and using it.
int64_t NextId(Database& db, const char* sql) { return QueryInt(db, sql, 0) + 1; }

// The shop's row, added where it is new; the shops' places in the byte order of
// their names kept up.
int64_t ShopId(Database& db, const std::string& name) {
    auto find = db.Prepare("SELECT shop_id FROM shops WHERE name = ?");
    find->Bind(1, name);
    if (find->Step()) return find->Int(0);
    const int64_t id = NextId(db, "SELECT max(shop_id) FROM shops");
    // Position 0 is only a placeholder; the loop below gives the new shop its place along with the
    // rest.
    auto insert = db.Prepare("INSERT INTO shops (shop_id, name, position) VALUES (?, ?, 0)");
    insert->Bind(1, id);
    insert->Bind(2, name);
    insert->Step();
    // A new name can fall between others, so all places are counted again from 1. With B at 1 and
    // D at 2, adding C leaves B at 1, puts C at 2 and moves D to 3.
    std::vector<std::pair<std::string, int64_t>> shops;
    auto all = db.Prepare("SELECT name, shop_id FROM shops");
    while (all->Step()) shops.emplace_back(all->Text(0), all->Int(1));
    std::sort(shops.begin(), shops.end());
    auto place = db.Prepare("UPDATE shops SET position = ? WHERE shop_id = ?");
    for (size_t i = 0; i < shops.size(); ++i) {
        place->Bind(1, static_cast<int64_t>(i + 1));
        place->Bind(2, shops[i].second);
        place->Step();
        // The statement is used again for the next shop, so it has to be reset before new values
        // are bound.
        place->Reset();
    }
    return id;
}

void StoreFile(Database& db, int64_t deliveryId, const char* kind, const ec::ExportFileResult& file) {
    // A file missing from the delivery leaves no row at all, while an unreadable one gets a row
    // with its reason. ReadOpenFirstLines relies on this when it marks a file as present for each
    // row it finds.
    if (!file.present) return;
    auto insert = db.Prepare(
        "INSERT INTO delivery_files (delivery_id, kind, name, unreadable, bytes, data_lines, first_number, "
        "last_number, first_date, last_date, jba_number) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert->Bind(1, deliveryId);
    insert->Bind(2, std::string(kind));
    insert->Bind(3, file.name);
    if (const std::string* reason = file.unreadable()) {
        insert->Bind(4, *reason);
    } else {
        insert->BindNull(4);
    }
    insert->Bind(5, static_cast<int64_t>(file.bytes));
    insert->Bind(6, file.dataLines);
    insert->Bind(7, file.firstNumber);
    insert->Bind(8, file.lastNumber);
    insert->Bind(9, file.firstDate);
    insert->Bind(10, file.lastDate);
    insert->Bind(11, file.jbaNumber);
    insert->Step();
    auto runs = db.Bulk("number_runs", {"delivery_id", "kind", "seq", "first_number", "last_number"});
    // Numbers the runs from 0 in the order the checker gave them, so that order can be had back
    // from the table.
    int64_t seq = 0;
    for (const auto& [first, last] : file.runs) {
        runs->Int(deliveryId);
        runs->Text(std::string(kind));
        runs->Int(seq++);
        runs->Int(first);
        runs->Int(last);
        runs->EndRow();
    }
    runs->Finish();
}

// The delivery's rows, its own findings included; returns its id.
int64_t StoreDelivery(Database& db, int64_t shopId, const Found& found, const std::string& loadedAt) {
    const ec::DeliveryResult& check = found.check;
    const int64_t id = NextId(db, "SELECT max(delivery_id) FROM deliveries");
    auto insert = db.Prepare(
        "INSERT INTO deliveries (delivery_id, shop_id, folder, position, loaded_at, status, sales_month, "
        "unreadable, "
        "jba_number, options_present, options_complete, options_bytes, ean_only, sales_line_counter, "
        "inventory_line_counter, options_jba_number) VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?)");
    const ec::OptionsResult& options = check.options;
    // The sales file's JBA number goes first and the inventory's stands in only where the sales
    // file gave none.
    std::optional<std::string> jba =
        check.sales.jbaNumber ? check.sales.jbaNumber : check.inventory.jbaNumber;
    insert->Bind(1, id);
    insert->Bind(2, shopId);
    insert->Bind(3, found.folder);
    insert->Bind(4, loadedAt);
    // A first value only. Load calls JudgeShop in the same transaction, and that sets the status
    // which StatusOf then reads.
    insert->Bind(5, std::string(kClean));
    insert->Bind(6, MonthOf(check, found.folder));
    if (const std::string* reason = check.unreadable()) {
        insert->Bind(7, *reason);
    } else {
        insert->BindNull(7);
    }
    insert->Bind(8, jba);
    insert->Bind(9, int64_t{options.present});
    insert->Bind(10, int64_t{options.complete});
    // NULL keeps a missing options file apart from one that is there with 0 bytes.
    if (options.present) {
        insert->Bind(11, static_cast<int64_t>(options.bytes));
    } else {
        insert->BindNull(11);
    }
    // The fields of an incomplete options file are not taken over. NULL in all four columns, 12 to
    // 15, says that they are unknown rather than zero or false.
    if (options.complete) {
        insert->Bind(12, int64_t{options.eanOnly});
        insert->Bind(13, int64_t{options.salesLineCounter});
        insert->Bind(14, int64_t{options.inventoryLineCounter});
        insert->Bind(15, ec::HostUtf8(options.jbaNumber));
    } else {
        for (int i = 12; i <= 15; ++i) insert->BindNull(i);
    }
    insert->Step();
    auto hashes = db.Bulk("file_hashes", {"delivery_id", "path", "bytes", "sha256"});
    for (const FileHash& hash : found.hashes) {
        hashes->Int(id);
        hashes->Text(hash.path);
        hashes->Int(hash.bytes);
        hashes->Text(hash.sha256);
        hashes->EndRow();
    }
    hashes->Finish();
    StoreFile(db, id, "sales", check.sales);
    StoreFile(db, id, "inventory", check.inventory);
    auto documents =
        db.Bulk("documents", {"delivery_id", "seq", "shop_id", "jba_number", "doc_date", "doc_number",
                              "first_line", "last_line", "first_number", "last_number"});
    int64_t seq = 0;
    for (const ec::DocumentPlace& document : check.sales.documents) {
        documents->Int(id);
        documents->Int(seq++);
        documents->Int(shopId);
        documents->Text(document.jbaNumber);
        documents->Text(document.date);
        documents->Text(document.number);
        documents->Int(document.firstLine);
        documents->Int(document.lastLine);
        documents->Int(document.firstNumber);
        documents->Int(document.lastNumber);
        documents->EndRow();
    }
    documents->Finish();
    // Only a complete options file gives a preferred JBA number. It is taken as the file holds it,
    // not through HostUtf8 as for the column above.
    const std::string preferredJba = options.complete ? options.jbaNumber : std::string();
    // A file the checker could not read keeps its row and its reason from StoreFile but gets no
    // lines.
    if (check.sales.present && !check.sales.unreadable())
        StoreLines(db, id, shopId, found.path / check.sales.name, true, check.sales, preferredJba);
    if (check.inventory.present && !check.inventory.unreadable())
        StoreLines(db, id, shopId, found.path / check.inventory.name, false, check.inventory, preferredJba);
    // Its own findings: of the delivery's files alone, named by its folder.
    FindingWriter writer(db, shopId, found.shop, {});
    // Counts the findings that share file, line and code, so that each can be told from its twins:
    // three alike on one line get seq 0, 1 and 2. `order` runs on across all of them and keeps the
    // checker's order.
    std::map<std::tuple<std::string, int64_t, std::string>, int64_t> seqs;
    int64_t order = 0;
    for (const ec::Finding* finding : check.AllFindings()) {
        // AllFindings gives pointers to the check's own constant findings, so the place is cleared
        // on a copy.
        ec::Finding placed = *finding;
        placed.delivery = 0;  // named below by its folder
        const auto key = std::make_tuple(placed.file, placed.line, std::string(placed.code()));
        writer.WriteOwn(placed, found.folder, seqs[key]++, order++);
    }
    return id;
}

// A new delivery whose first line its files alone could not read is read again, as
// the checker reads it over the whole history: with the number that continues the
// shop's deliveries before it (in the order of their folders' names), as the desk
// holds them.
void ReadOpenFirstLines(Database& db, int64_t shopId, Found* found) {
    // Most of the work is spared when both first lines could be read from the delivery alone. The
    // check then passes through untouched.
    if (!found->check.sales.firstReadingOpen && !found->check.inventory.firstReadingOpen) return;
    ec::CheckResult history;
    std::map<int64_t, size_t> placeOf;  // delivery id: its place in the history
    // Strictly smaller names only, so neither this delivery nor any later one counts as what comes
    // before it.
    auto before = db.Prepare(
        "SELECT delivery_id, unreadable FROM deliveries WHERE shop_id = ? AND folder < ? ORDER BY folder");
    before->Bind(1, shopId);
    before->Bind(2, found->folder);
    while (before->Step()) {
        ec::DeliveryResult delivery;
        // The checker counts deliveries from 1, while `placeOf` holds the place in the vector,
        // counted from 0.
        delivery.index = static_cast<int>(history.deliveries.size() + 1);
        // The stored reason is put back as a finding through the checker's own function, so the
        // rebuilt delivery carries its unreadable mark as a checked one would.
        if (const std::optional<std::string> reason = before->OptionalText(1))
            ec::MarkUnreadable(&delivery.findings, *reason, delivery.index);
        placeOf[before->Int(0)] = history.deliveries.size();
        history.deliveries.push_back(std::move(delivery));
    }
    auto files = db.Prepare(
        "SELECT f.delivery_id, f.kind, f.unreadable, f.last_number FROM delivery_files f JOIN deliveries d "
        "ON "
        "d.delivery_id = f.delivery_id WHERE d.shop_id = ? AND d.folder < ?");
    files->Bind(1, shopId);
    files->Bind(2, found->folder);
    while (files->Step()) {
        // Both queries select the same shop and the same folders, so each file's delivery is
        // already in the map; `at` would throw rather than add an entry if that ever ceased to
        // hold.
        ec::DeliveryResult& delivery = history.deliveries[placeOf.at(files->Int(0))];
        ec::ExportFileResult& file = files->Text(1) == "sales" ? delivery.sales : delivery.inventory;
        file.present = true;
        if (const std::optional<std::string> reason = files->OptionalText(2))
            ec::MarkUnreadable(&file.findings, *reason, delivery.index);
        // Only presence, readability and the last number are rebuilt. This history serves the
        // reading of first lines and is not complete enough for a judgement.
        file.lastNumber = files->OptionalInt(3);
    }
    // The new delivery must go in last, because the ones before it supply its number and because
    // it is taken back from the end below. Between the two moves `found->check` must not be used.
    history.deliveries.push_back(std::move(found->check));
    ec::ReadOpenFirstLines(&history);
    found->check = std::move(history.deliveries.back());
}

// A delivery found changed: refused, with a finding of the desk's own in place of
// the last one about it.
void RecordChange(Database& db, const std::string& shop, const std::string& folder,
                  const std::string& changes) {
    // The delivery is held already, so its shop has a row and this only looks up the id.
    const int64_t shopId = ShopId(db, shop);
    // Limited to the desk's own findings, so what the checker found about the delivery stays.
    // Without the deletion, each run over the same changed folder would try to add the same
    // finding again.
    auto drop = db.Prepare("DELETE FROM findings WHERE shop_id = ? AND delivery = ? AND origin = 'desk'");
    drop->Bind(1, shopId);
    drop->Bind(2, folder);
    drop->Step();
    auto insert = db.Prepare(
        "INSERT INTO findings (shop_id, delivery, file_name, line_in_file, code, seq, column_in_line, "
        "severity, origin, "
        "weighs_on, report_order, fields, sentence) VALUES (?, ?, '', 0, 'changed', 0, 0, 'damage', 'desk', "
        "?, ?, ?, ?)");
    insert->Bind(1, shopId);
    insert->Bind(2, folder);
    insert->Bind(3, folder);
    // Far above the orders that StoreDelivery counts from 0, so in ascending report order this
    // finding comes after those.
    insert->Bind(4, int64_t{1} << 52);
    // The changes contain file names, which may hold quotes or backslashes, so they go through
    // JsonString rather than straight into the JSON text.
    insert->Bind(5, "{\"changes\": " + JsonString(changes) + "}");
    insert->Bind(6, shop + "/" + folder + ": its files differ from those loaded (" + changes +
                        "): refused; the delivery loaded stays as it was");
    insert->Step();
}

// Adds the acceptance file's entries that the desk does not hold; true when any is new.
bool StoreAcceptance(Database& db, const ec::Acceptance& acceptance) {
    // An entry is known by its text alone. The source is not part of that text, so the same
    // acceptance from another source is not added twice.
    auto has = db.Prepare("SELECT count(*) FROM acceptances WHERE entry = ?");
    auto insert = db.Prepare(
        "INSERT INTO acceptances (entry, kind, jba_number, file_name, first_number, last_number, doc_date, "
        "doc_number, source) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    bool added = false;
    auto add = [&](const std::string& entry, const std::string& kind, const std::string& jba,
                   const std::optional<std::string>& file, std::optional<int64_t> first,
                   std::optional<int64_t> last, const std::optional<std::string>& date,
                   const std::optional<std::string>& document, const std::string& source) {
        has->Bind(1, entry);
        const bool held = has->Step() && has->Int(0) > 0;
        // Reset before the early return as well, since the next call binds this statement again.
        // An entry repeated within the acceptance file is found here too, its first copy having
        // been inserted by then.
        has->Reset();
        if (held) return;
        insert->Bind(1, entry);
        insert->Bind(2, kind);
        insert->Bind(3, jba);
        insert->Bind(4, file);
        insert->Bind(5, first);
        insert->Bind(6, last);
        insert->Bind(7, date);
        insert->Bind(8, document);
        insert->Bind(9, source);
        insert->Step();
        insert->Reset();
        added = true;
    };
    // The entry text is built from the fields: JBA number J, file F and numbers 5 to 9 give "J gap
    // F 5 9". Changing this form would make entries already stored look new.
    for (const auto& gap : acceptance.gaps) {
        add(gap.jbaNumber + " gap " + gap.file + " " + std::to_string(gap.first) + " " +
                std::to_string(gap.last),
            "gap", gap.jbaNumber, gap.file, gap.first, gap.last, std::nullopt, std::nullopt, gap.source);
    }
    // A resent document is named by its date and number, so the file and the two line numbers are
    // left without a value.
    for (const auto& resent : acceptance.resent) {
        add(resent.jbaNumber + " resent " + resent.date + " " + resent.document, "resent", resent.jbaNumber,
            std::nullopt, std::nullopt, std::nullopt, resent.date, resent.document, resent.source);
    }
    return added;
}

// A delivery's status after its shop's judgement.
std::string StatusOf(Database& db, const std::string& shop, const std::string& folder, int64_t* problems) {
    // The count takes in every damage finding that weighs on this folder, which may include
    // findings across deliveries and not just the delivery's own.
    auto row = db.Prepare(
        "SELECT d.status, (SELECT count(*) FROM findings f WHERE f.shop_id = d.shop_id AND f.weighs_on = "
        "d.folder AND "
        "f.severity = 'damage') FROM deliveries d JOIN shops s ON s.shop_id = d.shop_id WHERE s.name = ? AND "
        "d.folder = ?");
    row->Bind(1, shop);
    row->Bind(2, folder);
    // Without a row `*problems` keeps the caller's value, so the caller has to set it beforehand.
    if (!row->Step()) return kClean;
    *problems = row->Int(1);
    return row->Text(0);
}

// Runs `work` on each of `count` items on up to `jobs` threads.
template <typename Work>
void InParallel(size_t count, unsigned jobs, Work work) {
    // Threads draw the next index from this shared counter, so each item is done exactly once and
    // a slow one does not hold up the rest. Items may run at the same time and in any order, so
    // `work` must not share unguarded state between them.
    std::atomic<size_t> next{0};
    auto run = [&]() {
        for (size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
    };
    // No more threads than items. With a count of 0 none is started and the run on the calling
    // thread ends at once.
    const size_t threads = std::min<size_t>(ec::JobsFor(jobs), count);
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread takes a share itself: 4 threads means 3 in the pool
    // plus this one.
    for (size_t i = 1; i < threads; ++i) pool.emplace_back(run);
    run();
    // All threads must be joined before returning, since they use `next` and `work` by reference.
    for (std::thread& thread : pool) thread.join();
}

}  // namespace

std::string LoadTime() {
    time_t now = time(nullptr);
    // SOURCE_DATE_EPOCH, in seconds since 1970, takes the place of the clock, so that a load can
    // be repeated with the same result: 86400 gives "1970-01-02T00:00:00Z".
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0')
        now = static_cast<time_t>(std::strtoll(epoch, nullptr, 10));
    struct tm utc {};
    gmtime_r(&now, &utc);
    char text[32];
    strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Goes through the shops in order and returns the highest status code met on the way. Trouble with
// one shop or delivery is reported and passed over, while a database error is thrown on and ends
// the run.
int Load(Database& db, const LoadOptions& options, FILE* out, FILE* err) {
    const ec::Acceptance& accepted = options.accepted;
    std::vector<std::string> shops;
    std::string error;
    if (!FoldersIn(fs::path(options.root), &shops, &error)) {
        fprintf(err, "velmora-desk: %s\n", error.c_str());
        return kDeskUnreadable;
    }
    if (shops.empty()) {
        fprintf(err, "velmora-desk: %s: no shop's folder in it\n", options.root.c_str());
        return kDeskUnreadable;
    }
    // Taken once, so all deliveries of one run carry the same time.
    const std::string loadedAt = LoadTime();
    int status = kDeskClean;
    int64_t loaded = 0;
    int64_t unchanged = 0;

    bool rejudgeAll = false;
    if (!accepted.gaps.empty() || !accepted.resent.empty()) {
        // The acceptances are committed before any delivery is loaded, so the judgements in the
        // loop below already take them into account.
        db.BeginWriting();
        try {
            rejudgeAll = StoreAcceptance(db, accepted);
            db.Commit();
        } catch (...) {
            db.Rollback();
            throw;
        }
    }
    HeldMap held = HeldDeliveries(db);
    // Shops judged during this run. They have been judged with the new acceptances already and can
    // be left out at the end.
    std::set<std::string> judged;
    for (const std::string& shop : shops) {
        std::vector<std::string> folders;
        if (!FoldersIn(fs::path(options.root) / shop, &folders, &error) || folders.empty()) {
            fprintf(
                err, "velmora-desk: shop %s: %s\n", shop.c_str(),
                folders.empty() && error.empty() ? "no delivery folder in the shop's folder" : error.c_str());
            // The text is shared by all shops. Left in place, it would be printed for a later shop
            // whose folder is merely empty.
            error.clear();
            status = std::max(status, kDeskUnreadable);
            continue;
        }
        // Sized before the threads start, so each one writes to its own element and the vector
        // never moves under them.
        std::vector<Found> found(folders.size());
        // Only hashing and checking run in parallel. The workers read `held` but do not change it
        // and do not touch the database, which is left to the loop after them.
        InParallel(folders.size(), options.jobs, [&](size_t i) {
            Found& delivery = found[i];
            delivery.shop = shop;
            delivery.folder = folders[i];
            delivery.path = fs::path(options.root) / shop / folders[i];
            delivery.hashes = HashFolder(delivery.path, &delivery.hashError);
            // A delivery already held needs only its hashes, to be found unchanged or refused, so
            // the far larger work of checking it is spared.
            if (held.count({shop, folders[i]}) == 0)
                delivery.check = ec::CheckDelivery(1, delivery.path.string());
        });
        // One at a time and in folder order, so that each delivery finds the ones before it stored
        // when its first line is left open.
        for (Found& delivery : found) {
            const std::string name = shop + "/" + delivery.folder;
            if (!delivery.hashError.empty()) {
                fprintf(err, "velmora-desk: %s: %s: not loaded\n", name.c_str(), delivery.hashError.c_str());
                status = std::max(status, kDeskUnreadable);
                continue;
            }
            // A delivery is never removed nor replaced: one held with these very files
            // when the run began needs no transaction.
            if (auto it = held.find({shop, delivery.folder});
                it != held.end() && it->second.hashes == delivery.hashes) {
                ++unchanged;
                continue;
            }
            // Each delivery has a transaction of its own: if one fails, those loaded before it
            // stay.
            db.BeginWriting();
            try {
                // Another load may have taken it meanwhile: what the desk holds now decides.
                auto check = db.Prepare(
                    "SELECT d.delivery_id FROM deliveries d JOIN shops s ON s.shop_id = d.shop_id WHERE "
                    "s.name = ? AND "
                    "d.folder = ?");
                check->Bind(1, shop);
                check->Bind(2, delivery.folder);
                const bool isHeld = check->Step();
                // Held now but not when the run began means that another load added it, so the map
                // is read afresh before the hashes are compared.
                if (isHeld && held.count({shop, delivery.folder}) == 0) held = HeldDeliveries(db);
                if (isHeld) {
                    const std::vector<FileHash>& before = held[{shop, delivery.folder}].hashes;
                    if (before == delivery.hashes) {
                        // Nothing has been written, so the transaction is simply given up.
                        db.Rollback();
                        ++unchanged;
                        continue;
                    }
                    const std::string changes = Changes(before, delivery.hashes);
                    RecordChange(db, shop, delivery.folder, changes);
                    db.Commit();
                    fprintf(out, "%s: refused: its files differ from those loaded (%s)\n", name.c_str(),
                            changes.c_str());
                    status = std::max(status, kDeskDamaged);
                    continue;
                }
                // The order matters: the open first line is settled before the rows are stored,
                // because StoreLines starts from the number it yields, and the judgement needs the
                // rows in place.
                const int64_t shopId = ShopId(db, shop);
                ReadOpenFirstLines(db, shopId, &delivery);
                StoreDelivery(db, shopId, delivery, loadedAt);
                JudgeShop(db, shopId, shop, StoredAcceptance(db));
                // Stays 0 where StatusOf finds no row.
                int64_t problems = 0;
                const std::string now = StatusOf(db, shop, delivery.folder, &problems);
                // The commit comes before the counting and the printing, so a delivery is reported
                // as loaded only once it really is.
                db.Commit();
                judged.insert(shop);
                ++loaded;
                fprintf(out, "%s: loaded, %lld lines, %s", name.c_str(),
                        static_cast<long long>(delivery.check.sales.dataLines +
                                               delivery.check.inventory.dataLines),
                        now.c_str());
                if (problems > 0)
                    fprintf(out, ", %lld problem%s", static_cast<long long>(problems),
                            problems == 1 ? "" : "s");
                fprintf(out, "\n");
                // Only these two statuses raise the exit code. A delivery with warnings or
                // accepted findings leaves it as it was.
                if (now == kUnreadable) status = std::max(status, kDeskUnreadable);
                if (now == kDamaged) status = std::max(status, kDeskDamaged);
            } catch (...) {
                db.Rollback();
                throw;
            }
        }
    }
    if (rejudgeAll) {
        // New acceptances weigh on every shop's history, loaded now or before.
        std::vector<std::pair<int64_t, std::string>> all;
        // The shops are gathered into a list first, so that the judging does not write while this
        // query is still being stepped.
        auto rows = db.Prepare("SELECT shop_id, name FROM shops");
        while (rows->Step()) all.emplace_back(rows->Int(0), rows->Text(1));
        for (const auto& [id, name] : all) {
            if (judged.count(name) != 0) continue;
            // One transaction for each shop, so a failure undoes only the judgement being written.
            db.BeginWriting();
            try {
                JudgeShop(db, id, name, StoredAcceptance(db));
                db.Commit();
            } catch (...) {
                db.Rollback();
                throw;
            }
        }
        fprintf(out, "acceptances added: every shop's history judged again\n");
    }
    // `unchanged` counts only deliveries whose files match. Those refused or not readable were
    // reported on their own lines and are in neither number.
    if (loaded == 0) {
        fprintf(out, "nothing new: %lld deliveries already loaded, nothing added\n",
                static_cast<long long>(unchanged));
    } else {
        fprintf(out, "%lld deliveries loaded, %lld already loaded\n", static_cast<long long>(loaded),
                static_cast<long long>(unchanged));
    }
    return status;
}

}  // namespace desk
