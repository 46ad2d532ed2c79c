// A shop's history judged from the database (see judging.h).
#include "tools/desk/judging.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <utility>

#include "tools/check/history_check.h"
#include "tools/check/host_text.h"

namespace desk {

namespace ec = exportcheck;

namespace {

// The findings across the deliveries come after every delivery's own in the report.
constexpr int64_t kHistoryOrder = int64_t{1} << 50;

// The folder of a delivery's place from 1; empty for 0 or a place beyond them.
std::string FolderAt(int64_t index, const std::vector<std::string>& folders) {
    // With three folders, 3 gives the last one, while 0 and 4 give an empty text.
    if (index < 1 || index > static_cast<int64_t>(folders.size())) return {};
    return folders[static_cast<size_t>(index - 1)];
}

// The delivery that a finding weighs on: the latest one that it names, else its own.
std::string WeighsOn(const ec::Finding& finding, const std::vector<std::string>& folders) {
    // The kind's field table and the finding's values run in parallel, so field i describes value
    // i; the loop stops at the shorter of the two.
    const ec::KindInfo& info = ec::InfoOf(finding.kind);
    int64_t latest = 0;
    for (size_t i = 0; i < info.fieldCount && i < finding.values.size(); ++i) {
        if (info.fields[i].type == ec::FieldType::kDELIVERY)
            latest = std::max(latest, std::get<int64_t>(finding.values[i]));
    }
    // An accepted finding keeps the one it stands for as its sentence: the deliveries
    // are named there, "delivery N (folder)".
    if (finding.kind == ec::Kind::accepted) {
        const std::string what = finding.Text("what");
        // The 9 skips "delivery " itself, and strtoll stops at the first character that is not a
        // digit. A sentence with "delivery 2 (a)" and "delivery 5 (b)" gives 5. Where no number
        // follows the word, the result is 0 and changes nothing.
        for (size_t at = what.find("delivery "); at != std::string::npos;
             at = what.find("delivery ", at + 1)) {
            const int64_t index = std::strtoll(what.c_str() + at + 9, nullptr, 10);
            latest = std::max(latest, index);
        }
    }
    // Positions start at 1, so 0 means that no delivery was named. If the finding's own delivery
    // is 0 too, the result is empty and the finding weighs on no folder.
    if (latest == 0) latest = finding.delivery;
    return FolderAt(latest, folders);
}

// How bad a status is, for the worst of several.
int Weight(const std::string& status) {
    // Anything not listed, kClean included, counts as 0. An accepted finding ranks above clean but
    // below an open warning.
    if (status == kUnreadable) return 4;
    if (status == kDamaged) return 3;
    if (status == kWarning) return 2;
    if (status == kAccepted) return 1;
    return 0;
}

}  // namespace

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    // Read as unsigned so that bytes from 0x80 up are not taken for control characters. They pass
    // through unchanged, so the text must already be UTF-8 for the JSON to be valid.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// Builds one JSON object with the kind's field names as keys, in the kind's order. Deliveries are
// written as folders and not as numbers, because a number is a place in the sorted list and shifts
// when an earlier folder is added.
std::string FieldsJson(const ec::Finding& finding, const std::vector<std::string>& folders) {
    const ec::KindInfo& info = ec::InfoOf(finding.kind);
    std::string json = "{";
    for (size_t i = 0; i < info.fieldCount && i < finding.values.size(); ++i) {
        json += (i == 0 ? "" : ", ") + JsonString(info.fields[i].name) + ": ";
        const ec::FieldValue& value = finding.values[i];
        switch (info.fields[i].type) {
            case ec::FieldType::kDELIVERY: {
                const std::string folder = FolderAt(std::get<int64_t>(value), folders);
                // A place outside the list has no folder and becomes null, which keeps the key in
                // the object.
                json += folder.empty() ? "null" : JsonString(folder);
                break;
            }
            case ec::FieldType::kINT:
            case ec::FieldType::kNUM:
                json += std::to_string(std::get<int64_t>(value));
                break;
            case ec::FieldType::kHOST:
                // This type is converted by HostUtf8 before quoting, while the two below are
                // quoted as they are.
                json += JsonString(ec::HostUtf8(std::get<std::string>(value)));
                break;
            case ec::FieldType::kTEXT:
            case ec::FieldType::kLIST:
                json += JsonString(std::get<std::string>(value));
                break;
        }
    }
    return json + "}";
}

// Prepares one INSERT that is run again for every finding. The folders are moved into folders_, so
// the body builds named_ from the member and not from the emptied parameter; both lists keep the
// same order, and a delivery's number fits either.
FindingWriter::FindingWriter(Database& db, int64_t shopId, const std::string& shopName,
                             std::vector<std::string> folders)
    : insert_(db.Prepare(
          "INSERT INTO findings (shop_id, delivery, file_name, line_in_file, code, seq, column_in_line, "
          "severity, origin, weighs_on, report_order, fields, sentence) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
          "?, ?, ?, ?, ?)")),
      shopId_(shopId),
      folders_(std::move(folders)) {
    // The sentences name deliveries as the checker does over a tree: shop/folder.
    for (const std::string& folder : folders_) named_.push_back(shopName + "/" + folder);
}

void FindingWriter::Write(const ec::Finding& finding, const std::string& origin, const std::string& weighsOn,
                          int64_t seq, int64_t order) {
    // The finding carries its delivery as a number, which is turned into the stored folder here; 0
    // is stored as an empty text.
    Insert(finding, FolderAt(finding.delivery, folders_), origin, weighsOn, seq, order);
}

void FindingWriter::WriteOwn(const ec::Finding& finding, const std::string& folder, int64_t seq,
                             int64_t order) {
    // For a finding from within one delivery: the caller gives the folder by name, and the finding
    // weighs on that same folder.
    Insert(finding, folder, "delivery", folder, seq, order);
}

void FindingWriter::Insert(const ec::Finding& finding, const std::string& delivery, const std::string& origin,
                           const std::string& weighsOn, int64_t seq, int64_t order) {
    // The thirteen binds follow the column order of the INSERT in the constructor; a column added
    // there needs its bind in the same place here.
    insert_->Bind(1, shopId_);
    insert_->Bind(2, delivery);
    insert_->Bind(3, finding.file);
    insert_->Bind(4, finding.line);
    insert_->Bind(5, std::string(finding.code()));
    insert_->Bind(6, seq);
    insert_->Bind(7, finding.column);
    insert_->Bind(8, std::string(ec::SeverityName(finding.severity())));
    insert_->Bind(9, origin);
    insert_->Bind(10, weighsOn);
    insert_->Bind(11, order);
    insert_->Bind(12, FieldsJson(finding, folders_));
    // The sentence uses the names with the shop in front, while the JSON above it uses the bare
    // folders.
    insert_->Bind(13, ec::Sentence(finding, named_));
    insert_->Step();
    // Makes the statement ready for the next finding; without it the next bind would fail in
    // SQLite, and PostgreSQL would not run the insert again.
    insert_->Reset();
}

ec::Acceptance StoredAcceptance(Database& db) {
    ec::Acceptance acceptance;
    auto rows = db.Prepare(
        "SELECT kind, jba_number, file_name, first_number, last_number, doc_date, doc_number, source FROM "
        "acceptances "
        "ORDER BY entry");
    while (rows->Step()) {
        // One table holds both sorts of entry. A gap uses the file name and number range, the
        // other sort the document's date and number; the number and source in columns 1 and 7
        // serve both.
        if (rows->Text(0) == "gap") {
            acceptance.gaps.push_back(
                {rows->Text(1), rows->Text(2), rows->Int(3), rows->Int(4), rows->Text(7)});
        } else {
            acceptance.resent.push_back({rows->Text(1), rows->Text(5), rows->Text(6), rows->Text(7)});
        }
    }
    return acceptance;
}

// Rebuilds the shop's deliveries from stored rows, lets CheckHistory judge them together, replaces
// the earlier history findings and then derives each delivery's status and place. It begins no
// transaction of its own, so the deletion and the new rows belong together only if the caller
// holds one.
void JudgeShop(Database& db, int64_t shopId, const std::string& shopName, const ec::Acceptance& acceptance) {
    struct Stored {
        int64_t id;
        std::string folder;
        std::optional<std::string> unreadable;
        bool options;
    };
    std::vector<Stored> stored;
    {
        auto rows = db.Prepare(
            "SELECT delivery_id, folder, unreadable, options_present FROM deliveries WHERE shop_id = ?");
        rows->Bind(1, shopId);
        while (rows->Step())
            stored.push_back({rows->Int(0), rows->Text(1), rows->OptionalText(2), rows->Int(3) != 0});
    }
    // Sorted here and not in SQL, because the engines may collate text differently. Byte order
    // gives the same places on both, and the numbers in findings depend on those places.
    std::sort(stored.begin(), stored.end(),
              [](const Stored& a, const Stored& b) { return a.folder < b.folder; });

    // These three statements are prepared once and run again for each delivery with a new id.
    auto files = db.Prepare(
        "SELECT kind, name, unreadable, first_number, last_number, first_date, last_date, jba_number FROM "
        "delivery_files WHERE delivery_id = ?");
    auto runs = db.Prepare(
        "SELECT kind, first_number, last_number FROM number_runs WHERE delivery_id = ? ORDER BY kind, seq");
    auto documents = db.Prepare(
        "SELECT doc_date, doc_number, jba_number, first_line, last_line, first_number, last_number FROM "
        "documents "
        "WHERE delivery_id = ? ORDER BY seq");
    ec::CheckResult result;
    std::vector<std::string> folders;
    for (size_t i = 0; i < stored.size(); ++i) {
        ec::DeliveryResult delivery;
        // Numbers run from 1 in folder order, as FolderAt expects and as `position` is stored
        // below.
        delivery.index = static_cast<int>(i + 1);
        delivery.folder = shopName + "/" + stored[i].folder;
        // A stored reason is turned back into a finding, so that the history check meets the
        // delivery as it was met when it could not be read.
        if (stored[i].unreadable)
            ec::MarkUnreadable(&delivery.findings, *stored[i].unreadable, delivery.index);
        delivery.folderFound = !stored[i].unreadable;
        delivery.options.present = stored[i].options;
        files->Bind(1, stored[i].id);
        while (files->Step()) {
            // Whatever is not "sales" goes to the inventory side; the number runs below are
            // divided in the same way.
            ec::ExportFileResult& file = files->Text(0) == "sales" ? delivery.sales : delivery.inventory;
            file.present = true;
            file.name = files->Text(1);
            if (const std::optional<std::string> reason = files->OptionalText(2))
                ec::MarkUnreadable(&file.findings, *reason, delivery.index);
            // NULL columns stay empty optionals, so an absent number or date is not mistaken for 0
            // or an empty text.
            file.firstNumber = files->OptionalInt(3);
            file.lastNumber = files->OptionalInt(4);
            file.firstDate = files->OptionalText(5);
            file.lastDate = files->OptionalText(6);
            file.jbaNumber = files->OptionalText(7);
        }
        // Needed before the next delivery binds its id: SQLite would refuse the bind, and
        // PostgreSQL would go on with the finished result.
        files->Reset();
        runs->Bind(1, stored[i].id);
        while (runs->Step()) {
            ec::ExportFileResult& file = runs->Text(0) == "sales" ? delivery.sales : delivery.inventory;
            file.runs.emplace_back(runs->Int(1), runs->Int(2));
        }
        runs->Reset();
        documents->Bind(1, stored[i].id);
        while (documents->Step()) {
            // Documents are stored without a kind and belong to the sales file.
            delivery.sales.documents.push_back({documents->Text(0), documents->Text(1), documents->Text(2),
                                                documents->Int(3), documents->Int(4), documents->Int(5),
                                                documents->Int(6)});
        }
        documents->Reset();
        // Two parallel lists grow here: bare folders for the database, and names with the shop for
        // the checker. The name is copied on the next line before the delivery is moved away.
        folders.push_back(stored[i].folder);
        result.folders.push_back(delivery.folder);
        result.deliveries.push_back(std::move(delivery));
    }
    // Runs after the loop because it compares deliveries with one another and needs them all in
    // folder order.
    ec::CheckHistory(&result, acceptance);

    // What the judgement found: everything in the rebuilt deliveries (they held no
    // finding of their own but what says they cannot be read, stored with them) and
    // across them.
    std::vector<const ec::Finding*> found;
    // The collected pointers lead into `result`, which must not be changed until the findings have
    // been written.
    for (const ec::DeliveryResult& delivery : result.deliveries) {
        for (const ec::Finding* finding : delivery.AllFindings()) {
            if (finding->kind != ec::Kind::unreadable) found.push_back(finding);
        }
    }
    for (const ec::Finding& finding : result.history) found.push_back(&finding);
    {
        // Only findings of this origin are replaced, so judging again adds no duplicates and
        // leaves those written at loading in place.
        auto drop = db.Prepare("DELETE FROM findings WHERE shop_id = ? AND origin = 'history'");
        drop->Bind(1, shopId);
        drop->Step();
    }
    // Counts findings that share folder, file, line and code, so that each gets its own number:
    // two alike are stored with seq 0 and 1.
    std::map<std::tuple<std::string, std::string, int64_t, std::string>, int64_t> seqs;
    int64_t order = 0;
    FindingWriter writer(db, shopId, shopName, folders);
    for (const ec::Finding* finding : found) {
        const auto key = std::make_tuple(FolderAt(finding->delivery, folders), finding->file, finding->line,
                                         std::string(finding->code()));
        // Both counters are used before they are raised, so the first finding gets kHistoryOrder
        // itself and the next one kHistoryOrder + 1.
        writer.Write(*finding, "history", WeighsOn(*finding, folders), seqs[key]++, kHistoryOrder + order++);
    }

    // Every delivery's status from the findings that weigh on it, and its place.
    std::map<std::string, std::string> status;
    {
        // Has to follow the writes above, since it reads the new history findings together with
        // the deliveries' own. Those of origin 'desk' do not affect a status.
        auto rows = db.Prepare(
            "SELECT weighs_on, severity, code FROM findings WHERE shop_id = ? AND origin <> 'desk'");
        rows->Bind(1, shopId);
        while (rows->Step()) {
            const std::string severity = rows->Text(1);
            const std::string code = rows->Text(2);
            // The order of the tests matters: an unreadable finding is named as such whatever its
            // severity, damage comes before acceptance, and an accepted finding counts as accepted
            // even where its severity is a warning.
            std::string now = code == "unreadable"    ? kUnreadable
                              : severity == "damage"  ? kDamaged
                              : code == "accepted"    ? kAccepted
                              : severity == "warning" ? kWarning
                                                      : kClean;
            std::string& worst = status[rows->Text(0)];
            // Keeps the heaviest so far: a warning, then damage, then an accepted finding leave
            // kDamaged. Findings that weigh on no folder gather under the empty key.
            if (worst.empty() || Weight(now) > Weight(worst)) worst = now;
        }
    }
    auto update = db.Prepare("UPDATE deliveries SET status = ?, position = ? WHERE delivery_id = ?");
    for (size_t i = 0; i < stored.size(); ++i) {
        const std::string& now = status[stored[i].folder];
        // A delivery without findings has no entry, and the lookup then yields an empty text,
        // which is stored as kClean.
        update->Bind(1, now.empty() ? std::string(kClean) : now);
        update->Bind(2, static_cast<int64_t>(i + 1));
        update->Bind(3, stored[i].id);
        update->Step();
        update->Reset();
    }
    // The last delivery in folder order that has a number decides, and within one delivery the
    // sales file goes before the inventory. If none has one, the optional stays empty and the
    // shop's number is set to NULL.
    std::optional<std::string> jba;
    for (const ec::DeliveryResult& delivery : result.deliveries) {
        if (delivery.sales.jbaNumber)
            jba = delivery.sales.jbaNumber;
        else if (delivery.inventory.jbaNumber)
            jba = delivery.inventory.jbaNumber;
    }
    auto shop = db.Prepare("UPDATE shops SET jba_number = ? WHERE shop_id = ?");
    shop->Bind(1, jba);
    shop->Bind(2, shopId);
    shop->Step();
}

}  // namespace desk
