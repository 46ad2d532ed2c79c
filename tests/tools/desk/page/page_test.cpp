// The desk's page: every outside text escaped wherever it is written, a standalone
// document, the shop-by-month matrix, the totals' bars, the findings' sections, odd
// models and a failing write.
#include "tools/desk/page/page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "../../../support/table_rows.h"
#include "html_tree.h"
#include "page_fixture.h"

namespace {

using pagetest::FindAll;
using pagetest::FindId;
using pagetest::Node;

constexpr std::string_view kFffd = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kThin = "\xE2\x80\xAF";  // U+202F, the thousands' separator

// The page of a model, as WritePage writes it.
std::string PageOf(const desk::PageModel& model) {
    // open_memstream sets the pointer and size when the stream is flushed or closed, so both are
    // read after fclose. The buffer is allocated by the library and is freed here once it has been
    // copied.
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&data, &size);
    // An EXPECT rather than an ASSERT, because gtest's fatal checks return without a value and
    // cannot stand in a function that returns one.
    EXPECT_TRUE(desk::WritePage(model, out));
    std::fclose(out);
    // Copied by size and not as a C string, so that a NUL byte in the page would not cut it short
    // and hide what follows.
    std::string page(data, size);
    std::free(data);
    return page;
}

// The page read by the strict reader; a page that breaks its rules fails the test.
Node TreeOf(const std::string& page) {
    // The nodes own their strings, so the page text may be gone once this returns. After a failed
    // parse the test goes on with what was read up to then, and the reader's reason is printed.
    Node document;
    std::string error;
    EXPECT_TRUE(pagetest::ParsePage(page, document, error)) << error;
    return document;
}

std::vector<std::string> Texts(const std::vector<const Node*>& nodes) {
    std::vector<std::string> texts;
    for (const Node* node : nodes) texts.push_back(node->Text());
    return texts;
}

// Demands exactly one match and still returns a usable node when there is none: a shared empty
// one. Chained lookups can then carry on and fail with their own messages instead of dereferencing
// null. The reference leads into the tree, not into the vector passed in.
const Node& Only(const std::vector<const Node*>& nodes, std::string_view what) {
    static const Node kNone;
    EXPECT_EQ(nodes.size(), 1u) << what;
    return nodes.empty() ? kNone : *nodes.front();
}

// The matrix as text: its column headers, and each row's header and cells.
struct Matrix {
    std::vector<std::string> columns;
    std::vector<std::string> shops;
    // One row for each entry of `shops`. The pointers lead into the document given to MatrixOf,
    // which must therefore be kept in a variable for as long as the cells are used.
    std::vector<std::vector<const Node*>> cells;
    std::vector<std::string> sent;  // the footer's "shops sent" figures
};

// Headers and cells are told apart by element: in a body row the th is the shop and the td
// elements are its months. The column headers include "Shop" at index 0, so the cell at index m
// belongs to columns[m + 1].
Matrix MatrixOf(const Node& document) {
    Matrix matrix;
    const Node& table = Only(FindAll(document, "table", "matrix"), "the matrix");
    const Node& head = Only(FindAll(table, "thead"), "the matrix's head");
    matrix.columns = Texts(FindAll(head, "th"));
    for (const Node* row : FindAll(Only(FindAll(table, "tbody"), "the matrix's body"), "tr")) {
        matrix.shops.push_back(Only(FindAll(*row, "th"), "a row header").Text());
        matrix.cells.push_back(FindAll(*row, "td"));
    }
    matrix.sent = Texts(FindAll(Only(FindAll(table, "tfoot"), "the matrix's foot"), "td"));
    return matrix;
}

// A missing attribute fails here and yields NaN, which then also fails the comparisons made with
// it. strtod reads as far as the text is a number, so a value that is no number at all reads as 0.
double Number(const Node& node, std::string_view attribute) {
    const std::string* value = node.Attribute(attribute);
    EXPECT_NE(value, nullptr) << attribute;
    return value == nullptr ? std::nan("") : std::strtod(value->c_str(), nullptr);
}

// ---- Escaping ----

struct EscapeRow {
    const char* label;
    std::string_view name;   // put into every outside text of the model
    std::string_view shown;  // what the page shows of it
    // The bytes expected in the page's source, while `shown` is what the reader decodes from them.
    // The names are views with a length because one row holds a NUL: given as a plain C string,
    // its five bytes would end after the third.
    std::string_view written;
    // False where the raw bytes rightly remain in the page: Polish letters are written unchanged,
    // and "&amp;" is itself part of its escaped form "&amp;amp;".
    bool raw_vanishes;  // the name's own bytes appear nowhere in the page
};
PRINTS_LABEL(EscapeRow)

const EscapeRow kEscapeRows[] = {
    {.label = "a script element",
     .name = "<script>alert(1)</script>",
     .shown = "<script>alert(1)</script>",
     .written = "&lt;script&gt;alert(1)&lt;/script&gt;",
     .raw_vanishes = true},
    {.label = "an ampersand and both quotes",
     .name = "Tom & \"Jerry's\"",
     .shown = "Tom & \"Jerry's\"",
     .written = "Tom &amp; &quot;Jerry&#39;s&quot;",
     .raw_vanishes = true},
    {.label = "an attribute that closes its quotes",
     .name = "x\" onmouseover=\"alert(1)",
     .shown = "x\" onmouseover=\"alert(1)",
     .written = "x&quot; onmouseover=&quot;alert(1)",
     .raw_vanishes = true},
    {.label = "a reference, escaped again",
     .name = "&amp;",
     .shown = "&amp;",
     .written = "&amp;amp;",
     .raw_vanishes = false},
    {.label = "Polish letters kept",
     .name = "\xC5\x81\xC3\xB3"
             "d\xC5\xBA",
     .shown = "\xC5\x81\xC3\xB3"
              "d\xC5\xBA",
     .written = "\xC5\x81\xC3\xB3"
                "d\xC5\xBA",
     .raw_vanishes = false},
    {.label = "a byte that is not UTF-8",
     .name = "a\xFF"
             "b",
     .shown = "a\xEF\xBF\xBD"
              "b",
     .written = "a\xEF\xBF\xBD"
                "b",
     .raw_vanishes = true},
    {.label = "a sequence cut short",
     .name = "ab\xC5",
     .shown = "ab\xEF\xBF\xBD",
     .written = "ab\xEF\xBF\xBD",
     .raw_vanishes = true},
    {.label = "an overlong slash",
     .name = "a\xC0\xAF",
     .shown = "a\xEF\xBF\xBD\xEF\xBF\xBD",
     .written = "a\xEF\xBF\xBD\xEF\xBF\xBD",
     .raw_vanishes = true},
    {.label = "a surrogate half",
     .name = "a\xED\xA0\x80",
     .shown = "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
     .written = "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
     .raw_vanishes = true},
    {.label = "a control character and a NUL",
     .name = std::string_view("a\x01"
                              "b\0c",
                              5),
     .shown = "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"
              "c",
     .written = "a\xEF\xBF\xBD"
                "b\xEF\xBF\xBD"
                "c",
     .raw_vanishes = true},
};

class PageEscaping : public ::testing::TestWithParam<EscapeRow> {};

// The name as every outside text at once: the title, the time, a shop, a delivery
// folder, a month, a status and a finding's file, code and text.
TEST_P(PageEscaping, ShowsANameAsTextWhereverItIsWritten) {
    const EscapeRow& row = GetParam();
    const std::string name(row.name);
    const std::string shown(row.shown);
    desk::PageModel model;
    model.title = name;
    model.generated = name;
    model.shops = {name};
    // The list leaves out the month that the delivery names, so the page has to add a column for
    // it. That puts the hostile name into a column header and into the charts' month labels.
    model.months = {"2026-01"};
    model.deliveries = {{.shop = name,
                         .delivery = name,
                         .month = name,
                         .status = name,
                         .findings = {{.file = name, .line = 3, .code = name, .text = name}}}};
    model.totals = {{.month = name, .quantity = 5, .amount = 7}};
    const std::string page = PageOf(model);
    if (row.raw_vanishes) {
        EXPECT_EQ(page.find(name), std::string::npos);
    }
    // Proves the escaped form for at least one place. The checks on the tree below go through the
    // places one by one and compare the decoded text.
    EXPECT_NE(page.find(std::string(row.written)), std::string::npos);

    const Node document = TreeOf(page);
    // A second guard: "script" is not among the reader's known elements, so a raw one would
    // already have failed the parse in TreeOf.
    EXPECT_TRUE(FindAll(document, "script").empty());
    EXPECT_EQ(Only(FindAll(Only(FindAll(document, "head"), "the head"), "title"), "the title").Text(),
              shown + ": deliveries by shop and month");
    EXPECT_EQ(Only(FindAll(document, "h1"), "the heading").Text(), shown);
    EXPECT_NE(Only(FindAll(document, "header"), "the header").Text().find("Made " + shown + "."),
              std::string::npos);
    const Matrix matrix = MatrixOf(document);
    EXPECT_EQ(matrix.shops, std::vector<std::string>{shown});
    EXPECT_EQ(matrix.columns, (std::vector<std::string>{"Shop", "2026-01", shown}));
    // Fatal checks, because the next lines index into these vectors.
    ASSERT_EQ(matrix.cells.size(), 1u);
    ASSERT_EQ(matrix.cells[0].size(), 2u);
    // Column 0 is the listed month 2026-01, which has no delivery; column 1 is the one added for
    // the name.
    const Node& cell = *matrix.cells[0][1];
    EXPECT_EQ(cell.Text(), shown);
    // The name is no known status, so the cell gets the class for all others and still shows the
    // word itself.
    EXPECT_TRUE(cell.HasClass("st-other"));
    ASSERT_NE(cell.Attribute("title"), nullptr);
    EXPECT_EQ(*cell.Attribute("title"), shown + ": " + shown);
    for (const Node* chart : FindAll(document, "svg")) {
        const std::vector<const Node*> months = FindAll(*chart, "text", "month");
        ASSERT_EQ(months.size(), 2u);
        EXPECT_EQ(months[1]->Text(), shown);
    }
    const Node& section = Only(FindAll(document, "section", "delivery"), "the delivery's section");
    // The heading holds the status, then the shop, " / " and the folder. Text puts nothing between
    // elements, so the first two names run together.
    EXPECT_EQ(Only(FindAll(section, "h3"), "its heading").Text(), shown + shown + " / " + shown);
    // Taken from the body alone, so that the header row is left out. The four fields are the
    // finding's file, line, code and text; the line is the one number among them and reads "3".
    const std::vector<const Node*> fields = FindAll(Only(FindAll(section, "tbody"), "its findings"), "td");
    EXPECT_EQ(Texts(fields), (std::vector<std::string>{shown, "3", shown, shown}));
}

TABLE_ROWS(Names, PageEscaping, kEscapeRows);

// ---- The document ----

// One file that a browser shows as it is: declared UTF-8, a title, tables whose headers
// say what they head, and nothing fetched from outside.
TEST(Page, IsOneStandaloneDocument) {
    const std::string page = PageOf(pagetest::SampleModel());
    const Node document = TreeOf(page);
    const Node& html = Only(FindAll(document, "html"), "the root");
    ASSERT_NE(html.Attribute("lang"), nullptr);
    const Node& head = Only(FindAll(html, "head"), "the head");
    // The encoding is declared first, before any text that it decodes.
    const auto first = std::find_if(head.children.begin(), head.children.end(),
                                    [](const Node& child) { return !child.tag.empty(); });
    // Line breaks between the tags are text nodes and were skipped in the search. The check comes
    // first because `first` is dereferenced next.
    ASSERT_NE(first, head.children.end());
    EXPECT_EQ(first->tag, "meta");
    ASSERT_NE(first->Attribute("charset"), nullptr);
    EXPECT_EQ(*first->Attribute("charset"), "utf-8");
    EXPECT_EQ(Only(FindAll(head, "title"), "the title").Text(), "velmora-desk: deliveries by shop and month");
    // The browser runs no script of the page and fetches nothing for it.
    std::vector<std::string> policies;
    for (const Node* meta : FindAll(head, "meta")) {
        const std::string* equiv = meta->Attribute("http-equiv");
        if (equiv != nullptr && *equiv == "Content-Security-Policy")
            policies.push_back(*meta->Attribute("content"));
    }
    ASSERT_EQ(policies.size(), 1u);
    // rfind with position 0 can match nowhere but at the start, so this asks whether the policy
    // begins with that directive.
    EXPECT_EQ(policies[0].rfind("default-src 'none';", 0), 0u) << policies[0];
    // Without a script-src directive, scripts fall under default-src, which is 'none'; a
    // script-src would override that and could allow them.
    EXPECT_EQ(policies[0].find("script-src"), std::string::npos) << policies[0];

    for (const Node* th : FindAll(document, "th")) {
        const std::string* scope = th->Attribute("scope");
        ASSERT_NE(scope, nullptr) << th->Text();
        EXPECT_TRUE(*scope == "col" || *scope == "row") << *scope;
    }
    // Links stay in the page, each to an element that is there; nothing else names a
    // place to fetch from.
    for (const Node* link : FindAll(document, "a")) {
        const std::string* href = link->Attribute("href");
        ASSERT_NE(href, nullptr);
        ASSERT_EQ(href->front(), '#') << *href;
        // substr(1) drops the '#', leaving the id that the link points to.
        EXPECT_NE(FindId(document, href->substr(1)), nullptr) << *href;
    }
    const std::string style = Only(FindAll(head, "style"), "the style").Text();
    EXPECT_EQ(style.find("url("), std::string::npos);
    EXPECT_EQ(style.find("@import"), std::string::npos);
    // Looks at each "://" in the source, whichever attribute or text holds it. The one address
    // allowed is the SVG namespace, which names the drawing's vocabulary and is not fetched.
    // "http" takes the four bytes before the match, and the whole address is 26 bytes long. A
    // sample text with an address in it would fail here.
    for (std::size_t at = page.find("://"); at != std::string::npos; at = page.find("://", at + 1)) {
        EXPECT_EQ(page.compare(at - 4, 26, "http://www.w3.org/2000/svg"), 0) << page.substr(at - 4, 40);
    }
    // Every id once.
    std::vector<std::string> ids;
    // Gathers the ids of these five kinds of element. Sorting puts equal ids side by side, so
    // adjacent_find reaches the end exactly when there are no duplicates.
    for (std::string_view tag : {"section", "h2", "h3", "figcaption", "table"}) {
        for (const Node* node : FindAll(document, tag)) {
            if (const std::string* id = node->Attribute("id")) ids.push_back(*id);
        }
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
}

// ---- The matrix ----

TEST(Page, MatrixShowsEachShopsMonthByItsStatusWordsOrMissing) {
    const Node document = TreeOf(PageOf(pagetest::SampleModel()));
    const Matrix matrix = MatrixOf(document);
    EXPECT_EQ(matrix.columns, (std::vector<std::string>{"Shop", "2026-01", "2026-02", "2026-03", "2026-04"}));
    EXPECT_EQ(matrix.shops, (std::vector<std::string>{"north-01", "south-02", pagetest::kScriptShop,
                                                      pagetest::kPolishShop}));
    // Each cell's words (a cell's deliveries in the order of their folder names) and
    // the class that colours it: that of the worst.
    const std::vector<std::vector<std::pair<std::string, std::string>>> expected = {
        {{"clean", "st-clean"}, {"clean", "st-clean"}, {"damaged", "st-damaged"}, {"clean", "st-clean"}},
        {{"clean", "st-clean"},
         {"missing", "st-missing"},
         {"warning|accepted", "st-warning"},
         {"missing", "st-missing"}},
        {{"unreadable", "st-unreadable"},
         {"clean", "st-clean"},
         {"clean", "st-clean"},
         {"clean", "st-clean"}},
        {{"missing", "st-missing"}, {"clean", "st-clean"}, {"clean", "st-clean"}, {"damaged", "st-damaged"}},
    };
    // The sizes are checked before the loops index both tables by the same numbers.
    ASSERT_EQ(matrix.cells.size(), expected.size());
    for (std::size_t s = 0; s < expected.size(); ++s) {
        ASSERT_EQ(matrix.cells[s].size(), expected[s].size()) << matrix.shops[s];
        for (std::size_t m = 0; m < expected[s].size(); ++m) {
            const Node& cell = *matrix.cells[s][m];
            // "warning|accepted" is south-02's March: folder "2026-03" sorts before
            // "2026-03-resent", and the reader gives the <br> between the two words as "|".
            EXPECT_EQ(cell.Text(), expected[s][m].first) << matrix.shops[s] << " " << matrix.columns[m + 1];
            EXPECT_TRUE(cell.HasClass(expected[s][m].second))
                << matrix.shops[s] << " " << matrix.columns[m + 1];
        }
    }
    // Counts shops, not deliveries: south-02's two deliveries in March count once, giving "4 / 4".
    // January lacks the Polish shop, and February and April lack south-02.
    EXPECT_EQ(matrix.sent, (std::vector<std::string>{"3 / 4", "3 / 4", "4 / 4", "3 / 4"}));

    // A status with findings links to its delivery's section.
    const std::vector<const Node*> links = FindAll(*matrix.cells[0][2], "a");
    // Row 0, column 2 is north-01's damaged March. The link is followed through its id to make
    // sure that it leads to that delivery's section and not just to any section. The clean January
    // cell further down must hold no link.
    ASSERT_EQ(links.size(), 1u);
    const Node* section = FindId(document, links[0]->Attribute("href")->substr(1));
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(Only(FindAll(*section, "h3"), "the section's heading").Text(), "damagednorth-01 / 2026-03");
    EXPECT_TRUE(FindAll(*matrix.cells[0][0], "a").empty());

    const std::string summary = Only(FindAll(document, "p", "notsent"), "who has not sent").Text();
    EXPECT_EQ(summary, "Not sent for 2026-04 (1 of 4 shops): south-02.");
}

// A delivery or a total may name a month or a shop that the lists leave out, or a month
// that is not one: each is shown, not dropped, and the lists' own order is kept sorted.
TEST(Page, MatrixShowsMonthsAndShopsThatOnlyDeliveriesName) {
    desk::PageModel model;
    // Listed out of order and with a repeat. The rows are expected to keep the order of first
    // mention, "b-shop" then "a-shop", with the unlisted "east-09" after them, whereas the months
    // come out sorted.
    model.shops = {"b-shop", "a-shop", "b-shop"};
    model.months = {"2026-02", "2026-01", "2026-01"};
    // Covers a month before the listed ones, a word that is no month, an unlisted shop and an
    // empty month. "later" and the empty one, shown as "(none)", are expected after the real
    // months.
    model.deliveries = {
        {.shop = "a-shop", .delivery = "d1", .month = "2025-12", .status = "clean", .findings = {}},
        {.shop = "b-shop", .delivery = "d2", .month = "later", .status = "damaged", .findings = {}},
        {.shop = "east-09", .delivery = "d3", .month = "2026-01", .status = "clean", .findings = {}},
        {.shop = "b-shop", .delivery = "d4", .month = "", .status = "clean", .findings = {}},
    };
    // No delivery names this month, so it gets its column from the total alone, and that column's
    // cells are all "missing".
    model.totals = {{.month = "2026-03", .quantity = 1, .amount = 1}};
    const Node document = TreeOf(PageOf(model));
    const Matrix matrix = MatrixOf(document);
    EXPECT_EQ(matrix.columns, (std::vector<std::string>{"Shop", "2025-12", "2026-01", "2026-02", "2026-03",
                                                        "later", "(none)"}));
    EXPECT_EQ(matrix.shops, (std::vector<std::string>{"b-shop", "a-shop", "east-09"}));
    ASSERT_EQ(matrix.cells.size(), 3u);
    // The row of b-shop: its deliveries d2 and d4 stand under "later" and "(none)", the last two
    // columns; the four real months before them are empty.
    EXPECT_EQ(Texts(matrix.cells[0]),
              (std::vector<std::string>{"missing", "missing", "missing", "missing", "damaged", "clean"}));
    EXPECT_EQ(matrix.cells[1][0]->Text(), "clean");
    EXPECT_EQ(matrix.cells[2][1]->Text(), "clean");
    // The note's order differs from that of the columns: first the months that deliveries brought
    // in, then 2026-03, which came from a total.
    EXPECT_EQ(Only(FindAll(document, "p", "note"), "the note").Text(),
              "Shown from deliveries or totals though the desk does not list them: 2025-12, later, (none), "
              "2026-03.");
    // The damaged delivery without findings still has its section.
    const Node& section = Only(FindAll(document, "section", "delivery"), "the damaged delivery");
    EXPECT_NE(section.Text().find("No findings are recorded"), std::string::npos);
    // Who has not sent is asked of the last real month.
    EXPECT_EQ(Only(FindAll(document, "p", "notsent"), "who has not sent").Text(),
              "Not sent for 2026-03 (3 of 3 shops): b-shop, a-shop, east-09.");
}

TEST(Page, EmptyModelGivesAPageThatSaysSo) {
    // A model with nothing filled in still has to give a page that the strict reader accepts, with
    // a sentence in place of each table, chart and section.
    const Node document = TreeOf(PageOf(desk::PageModel{}));
    EXPECT_EQ(Only(FindAll(document, "h1"), "the heading").Text(), "velmora-desk");
    EXPECT_TRUE(FindAll(document, "table").empty());
    EXPECT_TRUE(FindAll(document, "svg").empty());
    const std::string text = Only(FindAll(document, "main"), "the body").Text();
    EXPECT_NE(text.find("No deliveries are loaded yet."), std::string::npos);
    EXPECT_NE(text.find("No sales are loaded yet."), std::string::npos);
    EXPECT_NE(text.find("No delivery has findings."), std::string::npos);

    // With shops but neither months nor deliveries there are no columns to draw, so the matrix
    // stays away and the sentence gives the number of shops instead.
    desk::PageModel shops_only;
    shops_only.shops = {"a", "b"};
    const Node second = TreeOf(PageOf(shops_only));
    EXPECT_TRUE(FindAll(second, "table").empty());
    EXPECT_NE(Only(FindAll(second, "main"), "the body")
                  .Text()
                  .find("No deliveries are loaded yet (2 shops known)."),
              std::string::npos);
}

// ---- The totals ----

// One chart's bars, by month: the bar, its label, and the zero line's place.
struct Chart {
    // Filled together with `labels`, so the same index in both means the same month. The pointers
    // lead into the document, which must outlive the chart.
    std::vector<const Node*> bars;
    std::vector<std::string> labels;
    double zero = 0;
    double width = 0;
};

// A drawing is tied to its caption by aria-labelledby, which holds the caption's id: for
// "chart-amount" that is "chart-amount-t". Other drawings are skipped, and if none matches, the
// chart comes back empty for the caller's size checks to catch.
Chart ChartOf(const Node& document, std::string_view id) {
    Chart chart;
    const Node* caption = FindId(document, std::string(id) + "-t");
    EXPECT_NE(caption, nullptr) << id;
    for (const Node* svg : FindAll(document, "svg")) {
        if (*svg->Attribute("aria-labelledby") != std::string(id) + "-t") continue;
        chart.width = Number(*svg, "width");
        chart.zero = Number(Only(FindAll(*svg, "line", "zero"), "the zero line"), "x1");
        for (const Node* row : FindAll(*svg, "g", "row")) {
            chart.bars.push_back(&Only(FindAll(*row, "rect", "bar"), "a bar"));
            const std::vector<const Node*> texts = FindAll(*row, "text");
            EXPECT_EQ(texts.size(), 2u);
            // A row holds two texts, the month and then the figure, so the last one is the label
            // wanted.
            chart.labels.push_back(texts.back()->Text());
        }
    }
    return chart;
}

// Lets the expected figures be typed with plain spaces: "-4 000" becomes "-4", the narrow no-break
// space and "000". The sign and digits pass through unchanged.
std::string Grouped(std::string_view digits) {
    std::string out;
    for (const char c : digits) {
        if (c == ' ') {
            out += kThin;
        } else {
            out += c;
        }
    }
    return out;
}

// Bars start at the zero line, point left for a negative total, and are as long as
// their totals are to the largest; a zero month has an empty bar and a month without
// a total says so.
TEST(Page, TotalsBarsAreScaledToTheLargestTotal) {
    // The quantities' sizes are 100, 50, 25 and 0, which makes the expected widths the full
    // length, a half, a quarter and nothing. The fifth month is listed but has no total, so its
    // row must say "no sales" rather than "0".
    desk::PageModel model;
    model.months = {"2026-01", "2026-02", "2026-03", "2026-04", "2026-05"};
    model.totals = {
        {.month = "2026-01", .quantity = 100, .amount = -4000},
        {.month = "2026-02", .quantity = 50, .amount = 1000},
        {.month = "2026-03", .quantity = -25, .amount = 2000},
        {.month = "2026-04", .quantity = 0, .amount = 0},
    };
    const Node document = TreeOf(PageOf(model));
    const Chart quantity = ChartOf(document, "chart-quantity");
    ASSERT_EQ(quantity.bars.size(), 5u);
    EXPECT_EQ(quantity.labels, (std::vector<std::string>{"100", "50", "-25", "0", "no sales"}));
    const double full = Number(*quantity.bars[0], "width");
    // A full bar longer than 100 keeps the tolerance of 0.1 below small against the half and the
    // quarter that are compared.
    EXPECT_GT(full, 100);
    EXPECT_NEAR(Number(*quantity.bars[1], "width"), full / 2, 0.1);
    EXPECT_NEAR(Number(*quantity.bars[2], "width"), full / 4, 0.1);
    EXPECT_EQ(Number(*quantity.bars[3], "width"), 0);
    EXPECT_EQ(Number(*quantity.bars[4], "width"), 0);
    EXPECT_NEAR(Number(*quantity.bars[0], "x"), quantity.zero, 0.05);
    EXPECT_TRUE(quantity.bars[2]->HasClass("neg"));
    EXPECT_FALSE(quantity.bars[0]->HasClass("neg"));
    // A negative bar ends at the zero line instead of starting there: its x plus its width must
    // meet the line.
    EXPECT_NEAR(Number(*quantity.bars[2], "x") + Number(*quantity.bars[2], "width"), quantity.zero, 0.1);

    // The amounts' largest total is a negative one: it sets the scale, pointing left.
    const Chart amount = ChartOf(document, "chart-amount");
    ASSERT_EQ(amount.bars.size(), 5u);
    EXPECT_EQ(amount.labels, (std::vector<std::string>{Grouped("-4 000"), Grouped("1 000"), Grouped("2 000"),
                                                       "0", "no sales"}));
    // The scale goes by size regardless of sign: -4000 is the longest bar and 2000 is half of it.
    // The longest bar starts its whole length left of the zero line and must still not begin
    // before the drawing's edge.
    const double longest = Number(*amount.bars[0], "width");
    EXPECT_NEAR(Number(*amount.bars[2], "width"), longest / 2, 0.1);
    EXPECT_NEAR(Number(*amount.bars[0], "x"), amount.zero - longest, 0.1);
    EXPECT_GE(Number(*amount.bars[0], "x"), 0);

    // The same figures in the table under the charts.
    const Node& table = Only(FindAll(document, "table", "plain"), "the totals' table");
    // The cells come row by row, quantity before amount. The month without a total says "no sales"
    // in both columns, which gives ten cells for five months.
    EXPECT_EQ(Texts(FindAll(Only(FindAll(table, "tbody"), "its rows"), "td")),
              (std::vector<std::string>{"100", Grouped("-4 000"), "50", Grouped("1 000"), "-25",
                                        Grouped("2 000"), "0", "0", "no sales", "no sales"}));
}

struct HugeRow {
    const char* label;
    // There may be more quantities than labels, since totals of the same month are added up and
    // shown as one row.
    std::vector<std::int64_t> quantities;  // one total per month, 2026-01 on
    std::vector<std::string> labels;
};
PRINTS_LABEL(HugeRow)

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// Its size is one more than kMax, so negating it does not fit into 64 bits. Paired with kMax in
// one chart, it tries the scaling at both ends of the range.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

const HugeRow kHugeRows[] = {
    {.label = "the largest and the smallest totals",
     .quantities = {kMax, kMin},
     .labels = {Grouped("9 223 372 036 854 775 807"), Grouped("-9 223 372 036 854 775 808")}},
    {.label = "a total of one beside the largest",
     .quantities = {1, kMax},
     .labels = {"1", Grouped("9 223 372 036 854 775 807")}},
    {.label = "every total zero", .quantities = {0, 0, 0}, .labels = {"0", "0", "0"}},
    {.label = "every total negative", .quantities = {-5, -10}, .labels = {"-5", "-10"}},
    {.label = "two totals of a month past 64 bits",
     .quantities = {kMax, kMax, 3},
     .labels = {"beyond 64 bits", "3"}},
};

class PageHugeTotals : public ::testing::TestWithParam<HugeRow> {};

// Every bar lies inside its drawing with a real size; a total that is not zero is
// never drawn as nothing.
TEST_P(PageHugeTotals, StayInsideTheDrawing) {
    const HugeRow& row = GetParam();
    desk::PageModel model;
    // The last two totals of the "past 64 bits" row fall in one month.
    const bool same_month = row.quantities.size() == 3 && row.labels.size() == 2;
    for (std::size_t i = 0; i < row.quantities.size(); ++i) {
        const std::size_t month = same_month && i > 0 ? i - 1 : i;
        model.totals.push_back(
            {.month = "2026-0" + std::to_string(month + 1), .quantity = row.quantities[i], .amount = 0});
    }
    const Node document = TreeOf(PageOf(model));
    const Chart chart = ChartOf(document, "chart-quantity");
    // Also settles the number of rows, so that the loop below cannot pass merely because no bars
    // were found.
    EXPECT_EQ(chart.labels, row.labels);
    for (std::size_t i = 0; i < chart.bars.size(); ++i) {
        const double x = Number(*chart.bars[i], "x");
        const double width = Number(*chart.bars[i], "width");
        // A missing attribute arrives as NaN and an overflowing scale could give an infinity; both
        // are stopped here, before the range checks.
        ASSERT_TRUE(std::isfinite(x) && std::isfinite(width)) << i;
        EXPECT_GE(x, 0) << i;
        EXPECT_GE(width, 0) << i;
        EXPECT_LE(x + width, chart.width) << i;
        // A total of 1 beside the largest 64-bit value would scale to practically no width, so a
        // minimum of 1 is asked for. Going by the label also holds the bar "beyond 64 bits" to
        // this minimum.
        if (chart.labels[i] != "0") {
            EXPECT_GE(width, 1) << i;
        }
    }
}

TABLE_ROWS(Totals, PageHugeTotals, kHugeRows);

// ---- The findings ----

TEST(Page, FindingsHaveASectionPerDeliveryThatNeedsALook) {
    const Node document = TreeOf(PageOf(pagetest::SampleModel()));
    const std::vector<const Node*> sections = FindAll(document, "section", "delivery");
    std::vector<std::string> headings;
    for (const Node* section : sections)
        headings.push_back(Only(FindAll(*section, "h3"), "a heading").Text());
    // By shop, then month, then folder; the clean deliveries have none.
    EXPECT_EQ(headings,
              (std::vector<std::string>{
                  "damagednorth-01 / 2026-03",
                  "warningsouth-02 / 2026-03",
                  "acceptedsouth-02 / 2026-03-resent",
                  std::string("unreadable") + pagetest::kScriptShop + " / " + pagetest::kImageDelivery,
                  std::string("damaged") + pagetest::kPolishShop + " / 2026-04",
              }));
    ASSERT_EQ(sections.size(), 5u);
    const std::vector<const Node*> rows = FindAll(*sections[0], "tr");
    // The header row and two findings; rows[0] is the header, so the findings start at index 1.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(Texts(FindAll(*rows[1], "td")),
              (std::vector<std::string>{"SALES.TXT", "118", "gap",
                                        "Line 118: number 4711 follows 4709; 4710 is missing."}));
    // A finding of no line and of no file.
    EXPECT_EQ(Texts(FindAll(*rows[2], "td")),
              (std::vector<std::string>{"Velmora.dat", "\xE2\x80\x94", "counter",
                                        "The counter says 312 lines & the file holds 311."}));
    // Section 3 is the unreadable delivery, whose finding names no file: the first cell says "the
    // delivery" instead of staying empty.
    EXPECT_EQ(FindAll(*sections[3], "td")[0]->Text(), "the delivery");
    EXPECT_NE(Only(FindAll(*sections[0], "p", "meta"), "the section's line").Text().find("2 findings"),
              std::string::npos);
}

// A delivery with a great many findings lists the first thousand and says how many
// there are and where to find them all.
TEST(Page, FindingsOfADeliveryAreCutAtAThousand) {
    desk::PageModel model;
    desk::PageDelivery delivery{
        .shop = "s", .delivery = "d", .month = "2026-01", .status = "damaged", .findings = {}};
    // Each finding carries its own position as its line number, which later shows which of them
    // were kept.
    for (int line = 1; line <= 1234; ++line) {
        delivery.findings.push_back({.file = "SALES.TXT", .line = line, .code = "gap", .text = "t"});
    }
    model.deliveries = {delivery};
    const Node document = TreeOf(PageOf(model));
    const Node& section = Only(FindAll(document, "section", "delivery"), "the section");
    const std::vector<const Node*> rows = FindAll(Only(FindAll(section, "tbody"), "its rows"), "tr");
    ASSERT_EQ(rows.size(), 1000u);
    // The last row shown is finding 1000, so the rows kept are the first thousand and not some
    // other thousand. Line numbers are grouped like the totals.
    EXPECT_EQ(FindAll(*rows.back(), "td")[1]->Text(), Grouped("1 000"));
    EXPECT_EQ(Only(FindAll(section, "p", "meta"), "its line").Text(),
              "Month 2026-01 \xC2\xB7 " + Grouped("1 234") + " findings, the first " + Grouped("1 000") +
                  " shown here: velmora-desk export findings lists them all");
}

// ---- Writing ----

TEST(Page, WriteThatFailsIsReported) {
    // On Linux this device opens normally but refuses what is written to it, as a full disk would.
    // As stdio buffers its output, the error may show up only at a flush, and WritePage has to
    // notice it before it returns: the result of the fclose below is not looked at.
    std::FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(desk::WritePage(pagetest::SampleModel(), full));
    std::fclose(full);
}

}  // namespace
