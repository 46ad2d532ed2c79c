// The desk's page (see page.h): the shop-by-month matrix, the monthly totals as inline
// SVG bars and each damaged delivery's findings, in one HTML file with its CSS inline
// and no script. The page is built whole in memory and written with one write.
#include "tools/desk/page/page.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace desk {

namespace {

// A delivery's status as the page draws it. The rank orders the statuses by how much
// they need a look: a cell with several deliveries takes the colour of its worst.
struct StatusStyle {
    std::string_view word;     // the status as the model names it, shown in every cell
    std::string_view css;      // the cell's class, which gives its colour
    int rank;                  // higher needs a look sooner
    std::string_view meaning;  // the legend's explanation
};

constexpr StatusStyle kStatuses[] = {
    {"clean", "st-clean", 1, "every check passed"},
    {"accepted", "st-accepted", 2, "damage accepted: its lines count"},
    {"warning", "st-warning", 3, "loaded, with warnings"},
    {"damaged", "st-damaged", 5, "damage found: its lines stay out of the totals"},
    {"unreadable", "st-unreadable", 6, "the delivery could not be read"},
};
// A status the page does not know: shown by its own word, in a neutral colour, ranked
// above the warnings so that it is not overlooked.
constexpr StatusStyle kOtherStatus = {"", "st-other", 4, ""};
// A shop-by-month cell without any delivery.
constexpr StatusStyle kMissing = {"missing", "st-missing", 0, "no delivery for the month"};

// A delivery of this rank or above (damaged, unreadable) gets a findings section even
// when it has no findings.
constexpr int kReportedRank = 5;

// Findings listed per delivery; the rest are counted, and the desk's findings export
// lists them all. A browser keeps a page of a few thousand rows responsive.
constexpr std::size_t kFindingsShown = 1000;

// U+FFFD, in place of a byte that is not UTF-8 or of a control character.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
// U+202F (narrow no-break space): the thousands' separator of every number shown.
constexpr std::string_view kGroupSeparator = "\xE2\x80\xAF";
// U+00B7 (middle dot): between the parts of a line of figures.
constexpr std::string_view kDot = " \xC2\xB7 ";
// U+2014 (em dash): a finding about no particular line.
constexpr std::string_view kNoLine = "\xE2\x80\x94";

const StatusStyle& StyleOf(std::string_view status) {
    for (const StatusStyle& style : kStatuses) {
        if (style.word == status) return style;
    }
    return kOtherStatus;
}

// The length of the UTF-8 sequence that starts at text[at], or 0 when the bytes there
// are not one (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t Utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

// Appends outside text, fit for an element's content and for a quoted attribute value:
// & < > " ' as references, a byte that is not UTF-8 and a control character other
// than tab and line ends as U+FFFD, so that the page stays valid UTF-8.
void AppendText(std::string& out, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            const std::size_t length = Utf8Length(text, at);
            if (length == 0) {
                out += kReplacement;
                ++at;
            } else {
                out.append(text.substr(at, length));
                at += length;
            }
            continue;
        }
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            case '\t':
            case '\n':
            case '\r':
                out += static_cast<char>(c);
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    out += kReplacement;
                } else {
                    out += static_cast<char>(c);
                }
        }
        ++at;
    }
}

// Appends a name from the model, or a marked "(none)" for an empty one, which would
// otherwise leave a blank heading.
void AppendName(std::string& out, std::string_view name) {
    if (name.empty()) {
        out += "<em class=\"none\">(none)</em>";
    } else {
        AppendText(out, name);
    }
}

// A whole number with its thousands grouped: "-1 234 567".
std::string Grouped(std::int64_t n) {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof(digits), n).ptr;
    const std::string_view text(digits, static_cast<std::size_t>(end - digits));
    const std::size_t sign = (n < 0) ? 1 : 0;
    std::string out(text.substr(0, sign));
    const std::size_t count = text.size() - sign;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0 && (count - i) % 3 == 0) out += kGroupSeparator;
        out += text[sign + i];
    }
    return out;
}

// The characters of UTF-8 text, to size the room for a label.
std::size_t CodePoints(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// A coordinate of the charts, to a tenth of a pixel.
std::string Coord(long double value) {
    char text[48];
    std::snprintf(text, sizeof(text), "%.1f", static_cast<double>(value));
    return text;
}

// "YYYY-MM" with a month from 01 to 12.
bool IsMonth(std::string_view month) {
    if (month.size() != 7 || month[4] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u}) {
        if (month[i] < '0' || month[i] > '9') return false;
    }
    const int number = (month[5] - '0') * 10 + (month[6] - '0');
    return number >= 1 && number <= 12;
}

// A month's total of one measure. Several totals of one month are added; a sum past
// the 64-bit range keeps its approximate size for the bar and is labelled as too large.
struct Measure {
    std::int64_t exact = 0;
    bool fits = true;
    long double approx = 0;

    void Add(std::int64_t value) {
        approx += static_cast<long double>(value);
        if (fits && __builtin_add_overflow(exact, value, &exact)) fits = false;
    }
    std::string Label() const { return fits ? Grouped(exact) : std::string("beyond 64 bits"); }
};

struct MonthTotal {
    Measure quantity;
    Measure amount;
    bool present = false;  // the model has a total for the month

    std::string Label(Measure MonthTotal::*measure) const {
        return present ? (this->*measure).Label() : std::string("no sales");
    }
};

// The model laid out for drawing: every shop and month that anything names, each cell's
// deliveries and the deliveries that get a findings section.
struct Layout {
    std::vector<std::string> shops;
    std::vector<std::string> months;
    std::vector<std::string> unlisted_months;                  // named by deliveries or totals only
    std::vector<std::vector<std::vector<std::size_t>>> cells;  // [shop][month]: deliveries
    std::vector<MonthTotal> totals;                            // [month]
    std::vector<std::size_t> sections;                         // deliveries, in page order
    std::vector<std::size_t> section_of;                       // [delivery]: 1-based, 0 none
};

// The index of a name in an ordered list of unique names, added at its end when new.
std::size_t IndexOf(std::vector<std::string>& names, std::map<std::string, std::size_t>& index,
                    const std::string& name) {
    const auto [it, added] = index.emplace(name, names.size());
    if (added) names.push_back(name);
    return it->second;
}

bool ReportsFindings(const PageDelivery& delivery) {
    return !delivery.findings.empty() || StyleOf(delivery.status).rank >= kReportedRank;
}

Layout Lay(const PageModel& model) {
    Layout layout;
    std::map<std::string, std::size_t> shop_index;
    for (const std::string& shop : model.shops) IndexOf(layout.shops, shop_index, shop);
    for (const PageDelivery& delivery : model.deliveries) IndexOf(layout.shops, shop_index, delivery.shop);

    // The months: every month that the list, a delivery or a total names, the real ones
    // in ascending order and any malformed one after them, as first named.
    std::vector<std::string> named;
    std::map<std::string, std::size_t> named_index;
    for (const std::string& month : model.months) IndexOf(named, named_index, month);
    const std::size_t listed = named.size();
    for (const PageDelivery& delivery : model.deliveries) IndexOf(named, named_index, delivery.month);
    for (const PageMonthTotal& total : model.totals) IndexOf(named, named_index, total.month);
    for (std::size_t i = listed; i < named.size(); ++i) layout.unlisted_months.push_back(named[i]);
    const auto real_end =
        std::stable_partition(named.begin(), named.end(), [](const std::string& m) { return IsMonth(m); });
    std::sort(named.begin(), real_end);
    layout.months = named;
    std::map<std::string, std::size_t> month_index;
    for (std::size_t i = 0; i < layout.months.size(); ++i) month_index.emplace(layout.months[i], i);

    layout.cells.assign(layout.shops.size(), std::vector<std::vector<std::size_t>>(layout.months.size()));
    for (std::size_t d = 0; d < model.deliveries.size(); ++d) {
        const PageDelivery& delivery = model.deliveries[d];
        layout.cells[shop_index.at(delivery.shop)][month_index.at(delivery.month)].push_back(d);
    }
    // A cell's deliveries and the sections in the order of their folder names.
    layout.section_of.assign(model.deliveries.size(), 0);
    for (auto& row : layout.cells) {
        for (auto& cell : row) {
            std::stable_sort(cell.begin(), cell.end(), [&](std::size_t a, std::size_t b) {
                return model.deliveries[a].delivery < model.deliveries[b].delivery;
            });
            for (std::size_t d : cell) {
                if (!ReportsFindings(model.deliveries[d])) continue;
                layout.sections.push_back(d);
                layout.section_of[d] = layout.sections.size();
            }
        }
    }

    layout.totals.assign(layout.months.size(), MonthTotal{});
    for (const PageMonthTotal& total : model.totals) {
        MonthTotal& sum = layout.totals[month_index.at(total.month)];
        sum.quantity.Add(total.quantity);
        sum.amount.Add(total.amount);
        sum.present = true;
    }
    return layout;
}

// The last real month of the matrix, where "who has not sent" is asked; the last column
// when no month is real.
std::size_t LatestMonth(const Layout& layout) {
    for (std::size_t i = layout.months.size(); i > 0; --i) {
        if (IsMonth(layout.months[i - 1])) return i - 1;
    }
    return layout.months.size() - 1;
}

// Opens one of the page's cards: a section with its heading and, when there is one, a
// line on what it shows; the caller closes it.
void OpenCard(std::string& out, std::string_view id, std::string_view heading, std::string_view lead) {
    out += "<section class=\"card\" id=\"";
    out += id;
    out += "\" aria-labelledby=\"";
    out += id;
    out += "-h\">\n<h2 id=\"";
    out += id;
    out += "-h\">";
    out += heading;
    out += "</h2>\n";
    if (!lead.empty()) {
        out += "<p class=\"lead\">";
        out += lead;
        out += "</p>\n";
    }
}

constexpr std::string_view kStyle = R"css(
:root{--ink:#1c2230;--muted:#5a6372;--line:#d8dce3;--paper:#f4f5f8;--card:#fff;--accent:#0b5cab}
*{box-sizing:border-box}
body{margin:0;background:var(--paper);color:var(--ink);font:14px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Liberation Sans","DejaVu Sans",sans-serif}
header.top{background:#1c2230;color:#fff;padding:22px 32px 18px}
header.top h1{margin:0;font-size:22px;font-weight:650;letter-spacing:.2px}
header.top p{margin:4px 0 0;color:#c7cdd8}
nav.jump{display:flex;gap:18px;padding:10px 32px;background:#fff;border-bottom:1px solid var(--line)}
nav.jump a{color:var(--accent);text-decoration:none;font-weight:600}
nav.jump a:hover{text-decoration:underline}
main{padding:22px 32px 40px;max-width:1500px}
section.card{background:var(--card);border:1px solid var(--line);border-radius:10px;padding:18px 22px 20px;margin:0 0 22px;box-shadow:0 1px 2px rgba(20,30,50,.05)}
h2{margin:0 0 4px;font-size:17px}
h3{margin:0;font-size:15px}
p.lead{margin:0 0 14px;color:var(--muted)}
.summary{display:flex;flex-wrap:wrap;gap:10px 28px;margin:0}
.summary div{min-width:110px}
.summary dt{color:var(--muted);font-size:12px;text-transform:uppercase;letter-spacing:.6px}
.summary dd{margin:2px 0 0;font-size:20px;font-weight:650;font-variant-numeric:tabular-nums}
.chips{display:flex;flex-wrap:wrap;gap:6px;margin:14px 0 0;padding:0;list-style:none}
.chip{display:inline-block;border-radius:999px;padding:2px 10px;font-size:12px;font-weight:600;white-space:nowrap}
.notsent{margin:14px 0 0;padding:10px 14px;border-left:4px solid #b0440a;background:#fbefe8;border-radius:4px}
.notsent.ok{border-left-color:#0f7a55;background:#e7f5ee}
.legend{display:flex;flex-wrap:wrap;gap:8px 18px;margin:0 0 14px;padding:0;list-style:none;color:var(--muted);font-size:12px}
.legend .cellmark{display:inline-block;min-width:76px;text-align:center;border-radius:4px;padding:2px 6px;margin-right:6px;font-weight:600}
.scroll{display:inline-block;max-width:100%;overflow:auto;max-height:78vh;border:1px solid var(--line);border-radius:8px;vertical-align:top}
table{border-collapse:collapse}
table.matrix{border-collapse:separate;border-spacing:3px;font-size:12px}
.matrix thead th{position:sticky;top:0;z-index:2;background:#fff;padding:6px 4px;font-weight:650;color:var(--muted);font-variant-numeric:tabular-nums;white-space:nowrap}
.matrix th[scope=row]{position:sticky;left:0;z-index:1;background:#fff;text-align:left;padding:4px 12px 4px 8px;font-weight:600;white-space:nowrap;max-width:260px;overflow:hidden;text-overflow:ellipsis}
.matrix thead th:first-child{left:0;z-index:3;text-align:left;padding-left:8px}
.matrix td{min-width:64px;height:28px;padding:3px 5px;text-align:center;border-radius:5px;font-weight:600;line-height:1.25}
.matrix td a{color:inherit;text-decoration:underline;text-underline-offset:2px}
.matrix tfoot th,.matrix tfoot td{background:#fff;color:var(--muted);font-weight:600;font-variant-numeric:tabular-nums}
.matrix tfoot td{height:auto;padding-top:6px;border-radius:0}
.st-clean{background:#d3efe2;color:#0b4a33}
.st-accepted{background:#d4e6f7;color:#0b3a63}
.st-warning{background:#fbe6ae;color:#5e4200}
.st-damaged{background:#b0440a;color:#fff}
.st-unreadable{background:#3f2a5c;color:#fff}
.st-other{background:#e3e5ea;color:#2b303b;outline:1px dashed #5a6372}
.st-missing{background:repeating-linear-gradient(135deg,#f1f2f5 0 5px,#e1e4ea 5px 10px);color:#4d5563;font-style:italic;font-weight:500}
.note{margin:10px 0 0;color:var(--muted);font-size:12px}
.charts{display:flex;flex-wrap:wrap;gap:18px 40px}
figure{margin:0}
figcaption{font-weight:650;margin:0 0 6px}
svg.chart{display:block;max-width:100%;height:auto;font-size:12px;font-variant-numeric:tabular-nums}
svg.chart text{fill:var(--ink)}
svg.chart text.month{fill:var(--muted)}
svg.chart .row:nth-child(even) .band{fill:#f3f5f9}
svg.chart .band{fill:transparent}
svg.chart .bar{fill:#0b6bb8}
svg.chart .bar.amount{fill:#0f8a6a}
svg.chart .bar.neg{fill:#c2570c}
svg.chart .zero{stroke:#7d8696;stroke-width:1}
svg.chart .absent{fill:var(--muted);font-style:italic}
details{margin:16px 0 0}
summary{cursor:pointer;color:var(--accent);font-weight:600}
table.plain{margin-top:10px;font-size:13px;font-variant-numeric:tabular-nums}
table.findings{width:100%}
table.findings th:nth-child(1){width:140px}
table.findings th:nth-child(2){width:90px}
table.findings th:nth-child(3){width:150px}
table.plain th,table.plain td{padding:5px 14px 5px 8px;border-bottom:1px solid var(--line);text-align:left;vertical-align:top}
table.plain thead th{color:var(--muted);font-size:12px;text-transform:uppercase;letter-spacing:.5px;border-bottom:2px solid var(--line)}
table.plain .num{text-align:right}
table.plain tbody tr:nth-child(even){background:#fafbfc}
table.plain code{font-size:12px;background:#eef1f5;padding:1px 5px;border-radius:4px}
section.delivery{border-top:1px solid var(--line);padding:14px 0 2px;margin-top:12px}
section.delivery:first-of-type{border-top:none;margin-top:4px}
section.delivery h3 .chip{margin-right:8px;vertical-align:1px}
section.delivery p.meta{margin:3px 0 0;color:var(--muted)}
em.none{color:var(--muted)}
.quiet{color:var(--muted);margin:0}
@media print{body{background:#fff}nav.jump{display:none}.scroll{max-height:none;overflow:visible}section.card{box-shadow:none;break-inside:avoid-page}}
)css";

// One chart: a horizontal bar per month, from a zero line that sits where the smallest
// and the largest total put it, so that negative totals point left.
void AppendChart(std::string& out, std::string_view id, std::string_view caption, std::string_view bar_class,
                 const Layout& layout, Measure MonthTotal::*measure) {
    constexpr long double kMonthRoom = 70;  // month labels, right-aligned before the bars
    constexpr long double kPlot = 340;      // the bars' span, from the smallest to the largest
    constexpr long double kCharWidth = 7;   // a label character at 12px, a little generous
    constexpr int kRow = 24;
    constexpr int kBar = 16;
    constexpr int kPad = 6;

    long double low = 0;
    long double high = 0;
    std::size_t negative_label = 0;
    std::size_t positive_label = 0;
    std::vector<std::string> labels;
    for (const MonthTotal& total : layout.totals) {
        const Measure& m = total.*measure;
        low = std::min(low, m.approx);
        high = std::max(high, m.approx);
        labels.push_back(total.Label(measure));
        std::size_t& room = (m.approx < 0) ? negative_label : positive_label;
        room = std::max(room, CodePoints(labels.back()));
    }
    const long double left_room =
        negative_label ? static_cast<long double>(negative_label) * kCharWidth + 10 : 0;
    const long double right_room = static_cast<long double>(positive_label) * kCharWidth + 10;
    const long double span = high - low;
    const long double zero = kMonthRoom + left_room + (span > 0 ? -low / span * kPlot : 0);
    const long double width = kMonthRoom + left_room + kPlot + right_room;
    const int height = kPad * 2 + kRow * static_cast<int>(layout.months.size());

    out += "<figure><figcaption id=\"";
    out += id;
    out += "-t\">";
    out += caption;
    out += "</figcaption>\n<svg class=\"chart\" role=\"img\" aria-labelledby=\"";
    out += id;
    out += "-t\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Coord(width) + "\" height=\"" +
           std::to_string(height) + "\" viewBox=\"0 0 " + Coord(width) + " " + std::to_string(height) +
           "\">\n";
    for (std::size_t i = 0; i < layout.months.size(); ++i) {
        const Measure& m = layout.totals[i].*measure;
        long double length = span > 0 ? (m.approx < 0 ? -m.approx : m.approx) / span * kPlot : 0;
        if (m.approx != 0 && length < 1) length = 1;  // a small total stays visible
        const int top = kPad + kRow * static_cast<int>(i);
        const int bar_top = top + (kRow - kBar) / 2;
        const std::string baseline = std::to_string(top + kRow / 2 + 4);
        const bool negative = m.approx < 0;
        out += "<g class=\"row\"><title>";
        AppendText(out, layout.months[i]);
        out += ": " + labels[i] + "</title>";
        out += "<rect class=\"band\" x=\"0\" y=\"" + std::to_string(top) + "\" width=\"" + Coord(width) +
               "\" height=\"" + std::to_string(kRow) + "\"/>";
        out += "<text class=\"month\" x=\"" + Coord(kMonthRoom - 8) + "\" y=\"" + baseline +
               "\" text-anchor=\"end\">";
        AppendText(out, layout.months[i]);
        out += "</text>";
        out += "<rect class=\"bar ";
        out += bar_class;
        out += negative ? " neg" : "";
        out += "\" x=\"" + Coord(negative ? zero - length : zero) + "\" y=\"" + std::to_string(bar_top) +
               "\" width=\"" + Coord(length) + "\" height=\"" + std::to_string(kBar) + "\"/>";
        out += "<text";
        out += layout.totals[i].present ? "" : " class=\"absent\"";
        out +=
            " x=\"" + Coord(negative ? zero - length - 5 : zero + length + 5) + "\" y=\"" + baseline + "\"";
        out += negative ? " text-anchor=\"end\"" : "";
        out += ">" + labels[i] + "</text></g>\n";
    }
    out += "<line class=\"zero\" x1=\"" + Coord(zero) + "\" y1=\"0\" x2=\"" + Coord(zero) + "\" y2=\"" +
           std::to_string(height) + "\"/>\n</svg></figure>\n";
}

void AppendHead(std::string& out, const PageModel& model, std::string_view title) {
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    // The browser is told to run no script and to fetch nothing: the page needs neither,
    // so that even a name that got into the markup could do nothing.
    out +=
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src "
        "'unsafe-inline'; "
        "base-uri 'none'; form-action 'none'\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out += "<meta name=\"color-scheme\" content=\"light\">\n<title>";
    AppendText(out, title);
    out += ": deliveries by shop and month</title>\n<style>";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n<header class=\"top\"><h1>";
    AppendText(out, title);
    out +=
        "</h1><p>Deliveries by shop and month, the monthly sales totals and the findings of the "
        "damaged deliveries.";
    if (!model.generated.empty()) {
        out += " Made ";
        AppendText(out, model.generated);
        out += ".";
    }
    out += "</p></header>\n";
}

// The figures at the top: how much there is, the statuses counted, and who has not sent
// for the latest month.
void AppendSummary(std::string& out, const PageModel& model, const Layout& layout) {
    std::size_t missing = 0;
    for (const auto& row : layout.cells) {
        missing += static_cast<std::size_t>(
            std::count_if(row.begin(), row.end(), [](const auto& cell) { return cell.empty(); }));
    }
    OpenCard(out, "summary", "Summary", "");
    out += "<dl class=\"summary\">";
    const auto figure = [&](std::string_view name, const std::string& value) {
        out += "<div><dt>";
        out += name;
        out += "</dt><dd>" + value + "</dd></div>";
    };
    figure("Shops", Grouped(static_cast<std::int64_t>(layout.shops.size())));
    figure("Months", Grouped(static_cast<std::int64_t>(layout.months.size())));
    figure("Deliveries", Grouped(static_cast<std::int64_t>(model.deliveries.size())));
    figure("Missing", Grouped(static_cast<std::int64_t>(missing)));
    figure("With findings", Grouped(static_cast<std::int64_t>(layout.sections.size())));
    out += "</dl>\n";

    // Each status counted, the known ones worst first and any unknown one by its word.
    std::map<std::string, std::size_t> counts;
    for (const PageDelivery& delivery : model.deliveries) ++counts[delivery.status];
    std::vector<std::pair<std::string, std::size_t>> order(counts.begin(), counts.end());
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return StyleOf(a.first).rank > StyleOf(b.first).rank;
    });
    if (!order.empty() || missing > 0) {
        out += "<ul class=\"chips\" aria-label=\"Cells by status\">";
        for (const auto& [status, count] : order) {
            out += "<li class=\"chip ";
            out += StyleOf(status).css;
            out += "\">" + Grouped(static_cast<std::int64_t>(count)) + " ";
            AppendName(out, status);
            out += "</li>";
        }
        if (missing > 0) {
            out += "<li class=\"chip st-missing\">" + Grouped(static_cast<std::int64_t>(missing)) +
                   " missing</li>";
        }
        out += "</ul>\n";
    }

    if (!layout.months.empty() && !layout.shops.empty()) {
        const std::size_t latest = LatestMonth(layout);
        std::vector<std::size_t> absent;
        for (std::size_t s = 0; s < layout.shops.size(); ++s) {
            if (layout.cells[s][latest].empty()) absent.push_back(s);
        }
        out += absent.empty() ? "<p class=\"notsent ok\">Every shop has sent for <strong>"
                              : "<p class=\"notsent\">Not sent for <strong>";
        AppendName(out, layout.months[latest]);
        out += "</strong>";
        if (!absent.empty()) {
            out += " (" + Grouped(static_cast<std::int64_t>(absent.size())) + " of " +
                   Grouped(static_cast<std::int64_t>(layout.shops.size())) + " shops): ";
            for (std::size_t i = 0; i < absent.size(); ++i) {
                if (i > 0) out += ", ";
                out += "<span class=\"shop\">";
                AppendName(out, layout.shops[absent[i]]);
                out += "</span>";
            }
        }
        out += ".</p>\n";
    }
    out += "</section>\n";
}

void AppendLegend(std::string& out) {
    out += "<ul class=\"legend\" aria-label=\"What the cells say\">";
    const auto item = [&](const StatusStyle& style) {
        out += "<li><span class=\"cellmark ";
        out += style.css;
        out += "\">";
        out += style.word;
        out += "</span>";
        out += style.meaning;
        out += "</li>";
    };
    for (const StatusStyle& style : kStatuses) item(style);
    item(kMissing);
    out += "</ul>\n";
}

// One cell: the status word of each of its deliveries (a link to its findings where it
// has a section), coloured by the worst of them; "missing" when there is none.
void AppendCell(std::string& out, const PageModel& model, const Layout& layout,
                const std::vector<std::size_t>& cell) {
    if (cell.empty()) {
        out += "<td class=\"st-missing\">missing</td>";
        return;
    }
    const StatusStyle* worst = &StyleOf(model.deliveries[cell.front()].status);
    for (std::size_t d : cell) {
        const StatusStyle& style = StyleOf(model.deliveries[d].status);
        if (style.rank > worst->rank) worst = &style;
    }
    out += "<td class=\"";
    out += worst->css;
    out += "\" title=\"";
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const PageDelivery& delivery = model.deliveries[cell[i]];
        if (i > 0) out += "; ";
        AppendText(out, delivery.delivery);
        out += ": ";
        AppendText(out, delivery.status);
    }
    out += "\">";
    for (std::size_t i = 0; i < cell.size(); ++i) {
        const std::size_t d = cell[i];
        if (i > 0) out += "<br>";
        if (layout.section_of[d] != 0) {
            out += "<a href=\"#d" + std::to_string(layout.section_of[d]) + "\">";
            AppendName(out, model.deliveries[d].status);
            out += "</a>";
        } else {
            AppendName(out, model.deliveries[d].status);
        }
    }
    out += "</td>";
}

void AppendMatrix(std::string& out, const PageModel& model, const Layout& layout) {
    OpenCard(
        out, "matrix", "Deliveries by shop and month",
        "One row per shop, one column per month. A cell names the status of each delivery of the month; a "
        "status with findings links to them.");
    if (layout.shops.empty() || layout.months.empty()) {
        out += "<p class=\"quiet\">No deliveries are loaded yet";
        if (!layout.shops.empty()) {
            out += " (" + Grouped(static_cast<std::int64_t>(layout.shops.size())) + " shops known)";
        }
        out += ".</p>\n</section>\n";
        return;
    }
    AppendLegend(out);
    out +=
        "<div class=\"scroll\"><table class=\"matrix\" aria-labelledby=\"matrix-h\">\n"
        "<thead><tr><th scope=\"col\">Shop</th>";
    for (const std::string& month : layout.months) {
        out += "<th scope=\"col\">";
        AppendName(out, month);
        out += "</th>";
    }
    out += "</tr></thead>\n<tbody>\n";
    for (std::size_t s = 0; s < layout.shops.size(); ++s) {
        out += "<tr><th scope=\"row\">";
        AppendName(out, layout.shops[s]);
        out += "</th>";
        for (const auto& cell : layout.cells[s]) AppendCell(out, model, layout, cell);
        out += "</tr>\n";
    }
    out += "</tbody>\n<tfoot><tr><th scope=\"row\">Shops sent</th>";
    for (std::size_t m = 0; m < layout.months.size(); ++m) {
        std::size_t sent = 0;
        for (const auto& row : layout.cells) sent += row[m].empty() ? 0 : 1;
        out += "<td>" + Grouped(static_cast<std::int64_t>(sent)) + " / " +
               Grouped(static_cast<std::int64_t>(layout.shops.size())) + "</td>";
    }
    out += "</tr></tfoot>\n</table></div>\n";
    if (!layout.unlisted_months.empty()) {
        out += "<p class=\"note\">Shown from deliveries or totals though the desk does not list them: ";
        for (std::size_t i = 0; i < layout.unlisted_months.size(); ++i) {
            if (i > 0) out += ", ";
            AppendName(out, layout.unlisted_months[i]);
        }
        out += ".</p>\n";
    }
    out += "</section>\n";
}

void AppendTotals(std::string& out, const Layout& layout) {
    OpenCard(
        out, "totals", "Monthly sales totals",
        "The sales lines of every shop's clean and accepted deliveries, in the files' whole units. Bars are "
        "drawn to the largest total; negative totals point left.");
    if (layout.months.empty()) {
        out += "<p class=\"quiet\">No sales are loaded yet.</p>\n</section>\n";
        return;
    }
    out += "<div class=\"charts\">\n";
    AppendChart(out, "chart-quantity", "Quantity", "quantity", layout, &MonthTotal::quantity);
    AppendChart(out, "chart-amount", "Amount", "amount", layout, &MonthTotal::amount);
    out +=
        "</div>\n<details><summary>The totals as a table</summary>\n<table class=\"plain\" "
        "id=\"totals-table\">"
        "<thead><tr><th scope=\"col\">Month</th><th scope=\"col\" class=\"num\">Quantity</th>"
        "<th scope=\"col\" class=\"num\">Amount</th></tr></thead>\n<tbody>\n";
    for (std::size_t m = 0; m < layout.months.size(); ++m) {
        const MonthTotal& total = layout.totals[m];
        out += "<tr><th scope=\"row\">";
        AppendName(out, layout.months[m]);
        out += "</th><td class=\"num\">" + total.Label(&MonthTotal::quantity) + "</td><td class=\"num\">" +
               total.Label(&MonthTotal::amount) + "</td></tr>\n";
    }
    out += "</tbody></table></details>\n</section>\n";
}

void AppendFindings(std::string& out, const PageModel& model, const Layout& layout) {
    OpenCard(out, "findings", "Findings of the damaged deliveries",
             "A section per delivery that is damaged, unreadable or has findings, by shop and month.");
    if (layout.sections.empty()) {
        out += "<p class=\"quiet\">No delivery has findings.</p>\n";
    }
    for (std::size_t n = 0; n < layout.sections.size(); ++n) {
        const PageDelivery& delivery = model.deliveries[layout.sections[n]];
        const std::string id = "d" + std::to_string(n + 1);
        out += "<section class=\"delivery\" id=\"" + id + "\" aria-labelledby=\"" + id + "-h\">\n<h3 id=\"" +
               id + "-h\"><span class=\"chip ";
        out += StyleOf(delivery.status).css;
        out += "\">";
        AppendName(out, delivery.status);
        out += "</span><span class=\"shop\">";
        AppendName(out, delivery.shop);
        out += "</span> / <span class=\"folder\">";
        AppendName(out, delivery.delivery);
        out += "</span></h3>\n<p class=\"meta\">Month ";
        AppendName(out, delivery.month);
        const std::size_t count = delivery.findings.size();
        out += std::string(kDot) + Grouped(static_cast<std::int64_t>(count)) +
               (count == 1 ? " finding" : " findings");
        if (count > kFindingsShown) {
            out += ", the first " + Grouped(static_cast<std::int64_t>(kFindingsShown)) +
                   " shown here: <code>velmora-desk export findings</code> lists them all";
        }
        out += "</p>\n";
        if (count == 0) {
            out += "<p class=\"quiet\">No findings are recorded for this delivery.</p>\n</section>\n";
            continue;
        }
        out +=
            "<table class=\"plain findings\"><thead><tr><th scope=\"col\">File</th>"
            "<th scope=\"col\" class=\"num\">Line</th><th scope=\"col\">Code</th>"
            "<th scope=\"col\">Finding</th></tr></thead>\n<tbody>\n";
        for (std::size_t f = 0; f < std::min(count, kFindingsShown); ++f) {
            const PageFinding& finding = delivery.findings[f];
            out += "<tr><td>";
            if (finding.file.empty()) {
                out += "<em class=\"none\">the delivery</em>";
            } else {
                AppendText(out, finding.file);
            }
            out += "</td><td class=\"num\">";
            out += finding.line == 0 ? std::string(kNoLine) : Grouped(finding.line);
            out += "</td><td><code>";
            AppendText(out, finding.code);
            out += "</code></td><td>";
            AppendText(out, finding.text);
            out += "</td></tr>\n";
        }
        out += "</tbody></table>\n</section>\n";
    }
    out += "</section>\n";
}

}  // namespace

bool WritePage(const PageModel& model, std::FILE* out) {
    const Layout layout = Lay(model);
    const std::string_view title = model.title.empty() ? std::string_view("velmora-desk") : model.title;
    std::string page;
    page.reserve(16384 + 160 * layout.shops.size() * (layout.months.size() + 1));
    AppendHead(page, model, title);
    page +=
        "<nav class=\"jump\" aria-label=\"Sections\"><a href=\"#summary\">Summary</a>"
        "<a href=\"#matrix\">Shops by month</a><a href=\"#totals\">Totals</a><a href=\"#findings\">Findings "
        "(" +
        Grouped(static_cast<std::int64_t>(layout.sections.size())) + ")</a></nav>\n<main>\n";
    AppendSummary(page, model, layout);
    AppendMatrix(page, model, layout);
    AppendTotals(page, layout);
    AppendFindings(page, model, layout);
    page += "</main>\n</body>\n</html>\n";
    if (std::fwrite(page.data(), 1, page.size(), out) != page.size()) return false;
    return std::fflush(out) == 0 && std::ferror(out) == 0;
}

}  // namespace desk
