// Writes the sample desk's page for the browser test: DIR/index.html, and beside it
// DIR/expect.json, what the page must show, taken from the model itself (each shop and
// month, each cell's status words, each delivery's findings).
//   desk_page_sample DIR
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "page_fixture.h"
#include "tools/desk/page/page.h"

namespace {

// A JSON string.
std::string Json(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string JsonList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i > 0 ? ", " : "") + Json(items[i]);
    return out + "]";
}

// What the page must show of the model: a cell's deliveries by folder name, their
// status words one after another, "missing" for none; a section for each delivery
// with findings.
std::string Expectations(const desk::PageModel& model) {
    std::string cells;
    for (const std::string& shop : model.shops) {
        for (const std::string& month : model.months) {
            std::vector<const desk::PageDelivery*> cell;
            for (const desk::PageDelivery& d : model.deliveries) {
                if (d.shop == shop && d.month == month) cell.push_back(&d);
            }
            std::sort(cell.begin(), cell.end(), [](auto* a, auto* b) { return a->delivery < b->delivery; });
            std::string words;
            for (const desk::PageDelivery* d : cell) words += (words.empty() ? "" : "|") + d->status;
            cells += std::string(cells.empty() ? "" : ",\n    ") + "{\"shop\": " + Json(shop) +
                     ", \"month\": " + Json(month) + ", \"text\": " + Json(cell.empty() ? "missing" : words) +
                     "}";
        }
    }
    std::string sections;
    for (const desk::PageDelivery& d : model.deliveries) {
        if (d.findings.empty()) continue;
        std::vector<std::string> codes;
        std::vector<std::string> texts;
        for (const desk::PageFinding& f : d.findings) {
            codes.push_back(f.code);
            texts.push_back(f.text);
        }
        sections += std::string(sections.empty() ? "" : ",\n    ") + "{\"shop\": " + Json(d.shop) +
                    ", \"delivery\": " + Json(d.delivery) + ", \"status\": " + Json(d.status) +
                    ", \"codes\": " + JsonList(codes) + ", \"texts\": " + JsonList(texts) + "}";
    }
    return "{\n  \"title\": " + Json(model.title) + ",\n  \"shops\": " + JsonList(model.shops) +
           ",\n  \"months\": " + JsonList(model.months) + ",\n  \"cells\": [\n    " + cells +
           "\n  ],\n  \"sections\": [\n    " + sections + "\n  ]\n}\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: desk_page_sample DIR\n");
        return 2;
    }
    const desk::PageModel model = pagetest::SampleModel();
    const std::string dir = argv[1];
    std::FILE* page = std::fopen((dir + "/index.html").c_str(), "wb");
    if (page == nullptr || !desk::WritePage(model, page) || std::fclose(page) != 0) {
        std::fprintf(stderr, "desk_page_sample: cannot write %s/index.html\n", dir.c_str());
        return 1;
    }
    const std::string expect = Expectations(model);
    std::FILE* out = std::fopen((dir + "/expect.json").c_str(), "wb");
    if (out == nullptr || std::fwrite(expect.data(), 1, expect.size(), out) != expect.size() ||
        std::fclose(out) != 0) {
        std::fprintf(stderr, "desk_page_sample: cannot write %s/expect.json\n", dir.c_str());
        return 1;
    }
    return 0;
}
