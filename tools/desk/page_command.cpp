// velmora-desk page (see page_command.h).
#include "tools/desk/page_command.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "tools/desk/desk_status.h"
#include "tools/desk/load.h"
#include "tools/desk/reports.h"

namespace desk {

namespace fs = std::filesystem;

// Fills the page's model from the desk's database and writes it as index.html in a given folder.
// ReadPageModel takes shops and months from the same matrix that the status report uses, then
// attaches the selected findings to their deliveries and adds the monthly totals. WritePageFile
// reads the whole model before it opens the file, so an existing page is truncated only once the
// queries are done. Its result is kDeskNotWritten when opening, writing or closing fails.
PageModel ReadPageModel(Database& db) {
    PageModel model;
    model.title = "velmora-desk";
    model.generated = LoadTime();
    const Matrix matrix = ReadMatrix(db);
    model.shops = matrix.shops;
    model.months = matrix.months;
    // What each delivery shows: its damage, its warnings and what was accepted; the
    // routine notes stay in the findings' export.
    std::map<std::pair<std::string, std::string>, std::vector<PageFinding>> findings;
    // Keyed by shop and weighs_on, the folder a finding counts against; report_order and seq fix
    // the order within each list.
    auto rows = db.Prepare(
        "SELECT s.name, f.weighs_on, f.file_name, f.line_in_file, f.code, f.sentence FROM findings f JOIN "
        "shops s ON "
        "s.shop_id = f.shop_id WHERE f.severity IN ('damage', 'warning') OR f.code = 'accepted' ORDER BY "
        "s.position, "
        "f.report_order, f.seq");
    while (rows->Step())
        findings[{rows->Text(0), rows->Text(1)}].push_back(
            {rows->Text(2), rows->Int(3), rows->Text(4), rows->Text(5)});
    auto deliveries = db.Prepare(
        "SELECT s.name, d.folder, d.sales_month, d.status FROM deliveries d JOIN shops s ON s.shop_id = "
        "d.shop_id ORDER "
        "BY s.position, d.position");
    while (deliveries->Step()) {
        PageDelivery delivery{
            deliveries->Text(0), deliveries->Text(1), deliveries->Text(2), deliveries->Text(3), {}};
        auto it = findings.find({delivery.shop, delivery.delivery});
        // The list is moved out, which relies on a folder name occurring once per shop.
        if (it != findings.end()) delivery.findings = std::move(it->second);
        model.deliveries.push_back(std::move(delivery));
    }
    auto totals = db.Prepare("SELECT sales_month, quantity, amount FROM monthly_sales ORDER BY sales_month");
    while (totals->Step()) model.totals.push_back({totals->Text(0), totals->Int(1), totals->Int(2)});
    return model;
}

int WritePageFile(Database& db, const std::string& folder, FILE* out, FILE* err) {
    const PageModel model = ReadPageModel(db);
    std::error_code error;
    // The error is not checked here: without a usable folder, the fopen below fails and reports
    // it.
    fs::create_directories(folder, error);
    const fs::path path = fs::path(folder) / "index.html";
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        fprintf(err, "velmora-desk: %s: cannot be written: %s\n", path.c_str(), strerror(errno));
        return kDeskNotWritten;
    }
    const bool written = WritePage(model, file);
    // fclose comes first in the test so that the file is closed even after a failed WritePage; it
    // also flushes buffered output, so its own failure means an incomplete page, which is then
    // removed.
    if (fclose(file) != 0 || !written) {
        fprintf(err, "velmora-desk: %s: cannot be written\n", path.c_str());
        fs::remove(path, error);
        return kDeskNotWritten;
    }
    fprintf(out, "the page: %s\n", fs::absolute(path).c_str());
    return kDeskClean;
}

}  // namespace desk
