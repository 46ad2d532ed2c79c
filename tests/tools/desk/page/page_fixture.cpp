// The page's sample desk (see page_fixture.h).
#include "page_fixture.h"

namespace pagetest {

// Builds a new model on each call. The tests in page_test.cpp compare the drawn page with literal
// texts and fixed positions, so a change to a shop, status or finding here has to be matched
// there; page_sample.cpp derives its expectations from the model instead.
desk::PageModel SampleModel() {
    using desk::PageDelivery;
    using desk::PageFinding;
    desk::PageModel model;
    model.title = "velmora-desk";
    model.generated = "2026-05-04 06:10 UTC";
    // The page's rows are expected in this order, and tests reach cells by position: row 0, column
    // 2 is north-01 in 2026-03, the damaged delivery with two findings.
    model.shops = {"north-01", "south-02", kScriptShop, kPolishShop};
    // Four months by four shops give 16 cells. The last month is also the one for which the page
    // names the shops that have not sent.
    model.months = {"2026-01", "2026-02", "2026-03", "2026-04"};
    model.deliveries = {
        {.shop = "north-01", .delivery = "2026-01", .month = "2026-01", .status = "clean", .findings = {}},
        {.shop = "north-01", .delivery = "2026-02", .month = "2026-02", .status = "clean", .findings = {}},
        {.shop = "north-01",
         .delivery = "2026-03",
         .month = "2026-03",
         .status = "damaged",
         .findings = {{.file = "SALES.TXT",
                       .line = 118,
                       .code = "gap",
                       .text = "Line 118: number 4711 follows 4709; 4710 is missing."},
                      {.file = "Velmora.dat",
                       .line = 0,
                       .code = "counter",
                       .text = "The counter says 312 lines & the file holds 311."}}},
        {.shop = "north-01", .delivery = "2026-04", .month = "2026-04", .status = "clean", .findings = {}},
        {.shop = "south-02", .delivery = "2026-01", .month = "2026-01", .status = "clean", .findings = {}},
        // March twice: a warning, and the re-sent delivery whose damage was accepted.
        {.shop = "south-02",
         .delivery = "2026-03",
         .month = "2026-03",
         .status = "warning",
         .findings = {{.file = "INVENTORY.TXT",
                       .line = 7,
                       .code = "stock-negative",
                       .text = "Line 7: the stock of 5901234123457 is -2."}}},
        {.shop = "south-02",
         .delivery = "2026-03-resent",
         .month = "2026-03",
         .status = "accepted",
         .findings = {{.file = "SALES.TXT",
                       .line = 2,
                       .code = "resent",
                       .text = "Line 2: document FV/12 was brought by 2026-02 already."}}},
        {.shop = kScriptShop,
         .delivery = kImageDelivery,
         .month = "2026-01",
         .status = "unreadable",
         .findings = {{.file = "",
                       .line = 0,
                       .code = "unreadable",
                       .text = "SALES.TXT cannot be read: <b>bold</b> & \"quoted\" 'single'"}}},
        {.shop = kScriptShop, .delivery = "2026-02", .month = "2026-02", .status = "clean", .findings = {}},
        {.shop = kScriptShop, .delivery = "2026-03", .month = "2026-03", .status = "clean", .findings = {}},
        {.shop = kScriptShop, .delivery = "2026-04", .month = "2026-04", .status = "clean", .findings = {}},
        {.shop = kPolishShop, .delivery = "2026-02", .month = "2026-02", .status = "clean", .findings = {}},
        {.shop = kPolishShop, .delivery = "2026-03", .month = "2026-03", .status = "clean", .findings = {}},
        {.shop = kPolishShop,
         .delivery = "2026-04",
         .month = "2026-04",
         .status = "damaged",
         .findings = {{.file = "SALES.TXT",
                       .line = 1,
                       .code = "period",
                       .text = "Line 1: the date 2026-03-31 lies before the period."}}},
    };
    // February's returns outweigh its sales; March's lines are all in damaged or
    // warned deliveries but one, which sold nothing.
    model.totals = {
        {.month = "2026-01", .quantity = 1240, .amount = 45678},
        {.month = "2026-02", .quantity = -35, .amount = -1250},
        {.month = "2026-03", .quantity = 0, .amount = 0},
        {.month = "2026-04", .quantity = 1510, .amount = 52040},
    };
    return model;
}

}  // namespace pagetest
