// The export files' lines as a test expects them, built column by column in this one
// place; each column is given as the text it must read, every other keeps the value
// of the most common case.
#pragma once

#include <cstdio>
#include <string>

namespace test {

// A line of VELMORA\SALES.TXT.
struct SalesColumns {
    std::string date = "20190315";    // the document's date, YYYYMMDD
    std::string number = "00000";     // the document number's digits
    std::string ean = "";             // right-aligned in 50 columns
    std::string quantity = "+00001";  // sign and whole units
    std::string amount = "0000000000";
    std::string jba = "JBA0001";  // left-aligned in 20 columns
    std::string year = "19";      // the document's year minus 2000
    int counter = 1;              // the line's running number
};

// A line of VELMORA\INVENTORY.TXT.
struct InventoryColumns {
    std::string ean = "";           // right-aligned in 50 columns
    std::string stock = "00001";    // whole units
    std::string year = "19";        // today's year minus 2000
    int counter = 1;                // the line's running number
    std::string jba = "JBA0001";    // left-aligned in 11 columns
    std::string date = "20190605";  // today, YYYYMMDD
};

// A text right-aligned (width > 0) or left-aligned (width < 0) in |width| columns,
// as printf's "%*s" lays it out: never cut.
inline std::string Aligned(const std::string& text, int width) {
    const size_t columns = static_cast<size_t>(width < 0 ? -width : width);
    if (text.size() >= columns) return text;
    const std::string pad(columns - text.size(), ' ');
    return width < 0 ? text + pad : pad + text;
}

inline std::string Counter(int counter) {
    char text[16];
    snprintf(text, sizeof(text), "%08d", counter);
    return text;
}

// The line with its CR LF.
inline std::string SalesLine(const SalesColumns& c) {
    return "R   " + c.date + c.number + Aligned(c.ean, 50) + c.quantity + c.amount + Aligned(c.jba, -20) +
           c.year + Counter(c.counter) + "\r\n";
}
inline std::string InventoryLine(const InventoryColumns& c) {
    return "R   " + Aligned(c.ean, 50) + c.stock + c.year + Counter(c.counter) + Aligned(c.jba, -11) +
           c.date + "\r\n";
}

}  // namespace test
