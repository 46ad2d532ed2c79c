// The desk's page: one static HTML file (no server, no outside resource) drawn from a
// model that the desk fills from its database. Every text of the model is outside
// input (shop and delivery folder names, JBA numbers, findings' fields) and is escaped
// where it is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace desk {

// One finding of a delivery, as the desk stores it.
struct PageFinding {
    std::string file;   // "SALES.TXT", "INVENTORY.TXT", "Velmora.dat" or "" for the delivery
    std::int64_t line;  // the line it is about, 0 when none
    std::string code;   // the finding's code, e.g. "gap"
    std::string text;   // the finding's sentence, ready to show
};

// One delivery of one shop.
struct PageDelivery {
    std::string shop;      // the shop's folder name
    std::string delivery;  // the delivery's folder name
    std::string month;     // "YYYY-MM": the month its sales period falls in
    std::string status;    // "clean", "warning", "damaged", "accepted" or "unreadable"
    std::vector<PageFinding> findings;
};

// The sales of one month over every shop's clean or accepted deliveries, in the
// files' whole units.
struct PageMonthTotal {
    std::string month;  // "YYYY-MM"
    std::int64_t quantity;
    std::int64_t amount;
};

struct PageModel {
    std::string title;                     // e.g. "velmora-desk"
    std::string generated;                 // when the page was made, as the desk prints it
    std::vector<std::string> shops;        // every shop, in the order to show
    std::vector<std::string> months;       // every month of the matrix, ascending
    std::vector<PageDelivery> deliveries;  // any order; a shop may have several a month
    std::vector<PageMonthTotal> totals;    // one per month with sales, ascending
};

// Writes the whole page to out; false when a write fails.
bool WritePage(const PageModel& model, std::FILE* out);

}  // namespace desk
