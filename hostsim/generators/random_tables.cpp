// Random host tables from a seed: hostile values in every field that the export
// writers read, installed as the host's own records.
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "hostsim/control/tarnok_control_random.h"
#include "hostsim/tables/host_tables.h"

namespace tarnok {
namespace {

using layout::Put;
using layout::PutText;
namespace header = layout::header;
namespace line = layout::line;
namespace card = layout::card;

// Most records per table of one seed: enough for every path, small enough that a
// report run stays quick.
constexpr int kMaxHeaders = 24;
constexpr int kMaxLinesPerHeader = 6;
constexpr int kMaxCards = 24;
constexpr int kMaxStockEntries = 6;

// The seed's random source and the draws that the fields share.
class Source {
  public:
    explicit Source(uint32_t seed) : engine_(seed) {}

    // A whole number from low to high, both included.
    int64_t Between(int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, high)(engine_);
    }
    // True with the given chance in percent.
    bool Chance(int percent) { return Between(0, 99) < percent; }
    unsigned char Byte() { return static_cast<unsigned char>(Between(0, 255)); }
    unsigned char NonZeroByte() { return static_cast<unsigned char>(Between(1, 255)); }

    // A 32-bit value: the extremes, small numbers, multiples of a thousand, anything.
    int32_t Int32() {
        switch (Between(0, 6)) {
            case 0:
                return std::numeric_limits<int32_t>::min();
            case 1:
                return std::numeric_limits<int32_t>::max();
            case 2:
                return 0;
            case 3:
                return static_cast<int32_t>(Between(-2000, 2000));
            case 4:
                return static_cast<int32_t>(Between(-100, 100) * 1000 + Between(-999, 999));
            case 5:
                return static_cast<int32_t>(Between(-99999999, 99999999));
            default:
                return static_cast<int32_t>(
                    Between(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        }
    }
    // A 16-bit number that indexes a selection array: mostly in range, often not.
    int16_t Index(int last) {
        switch (Between(0, 5)) {
            case 0:
                return static_cast<int16_t>(Between(INT16_MIN, INT16_MAX));
            case 1:
                return static_cast<int16_t>(Between(-3, -1));
            case 2:
                return static_cast<int16_t>(Between(last - 1, last + 3));
            default:
                return static_cast<int16_t>(Between(0, 6));
        }
    }
    // A 16-bit flag word: 0 sometimes, any bits otherwise.
    uint16_t FlagWord() { return Chance(25) ? 0 : static_cast<uint16_t>(Between(1, UINT16_MAX)); }
    // An amount: NaN, infinities, beyond the 64-bit range, tiny, negative, ordinary.
    double Amount() {
        switch (Between(0, 9)) {
            case 0:
                return std::numeric_limits<double>::quiet_NaN();
            case 1:
                return std::numeric_limits<double>::infinity();
            case 2:
                return -std::numeric_limits<double>::infinity();
            case 3:
                return (Chance(50) ? 1 : -1) * std::ldexp(1.0, static_cast<int>(Between(31, 1023)));
            case 4:
                return std::numeric_limits<double>::denorm_min();
            case 5: {
                uint64_t bits = 0;
                for (int i = 0; i < 8; ++i) bits = (bits << 8) | Byte();
                double value = 0;
                memcpy(&value, &bits, sizeof(value));
                return value;
            }
            default:
                return static_cast<double>(Between(-10000000, 10000000)) / 100.0;
        }
    }
    // A host date DDMMYYYY near the end of 2026 (sometimes another year), or a text that
    // is no date: empty, malformed, or without its NUL.
    std::string Date(bool* terminated) {
        *terminated = true;
        switch (Between(0, 9)) {
            case 0:
                return "";
            case 1: {
                std::string text;
                for (int i = 0, n = static_cast<int>(Between(1, 9)); i < n; ++i) text += char(NonZeroByte());
                *terminated = text.size() < 9 && Chance(50);
                return text;
            }
            case 2:
                return "31022026";  // no such day
            default: {
                const int year = Chance(85) ? 2026 : static_cast<int>(Between(1990, 2099));
                const int month =
                    Chance(70) ? static_cast<int>(Between(10, 12)) : static_cast<int>(Between(1, 12));
                const int day = static_cast<int>(Between(1, 28));
                char text[16];
                snprintf(text, sizeof(text), "%02d%02d%04d", day, month, year);
                return text;
            }
        }
    }
    // An EAN code: a valid one, digits of any length, bytes of any value, or a run
    // without its NUL up to the record's end (max characters).
    std::string Code(int max, bool* terminated) {
        *terminated = true;
        std::string text;
        switch (Between(0, 6)) {
            case 0:
                return "";
            case 1:
            case 2: {  // digits with a correct check digit, sometimes zeros or a 2 first
                const int length = static_cast<int>(Between(5, 31));
                for (int i = 0; i + 1 < length; ++i) text += char('0' + Between(0, 9));
                if (Chance(20)) text[0] = '0';
                if (Chance(10)) text[0] = '2';
                int sum = 0;
                int weight = 3;
                for (auto it = text.rbegin(); it != text.rend(); ++it, weight = 4 - weight) {
                    sum += (*it - '0') * weight;
                }
                text += char('0' + (10 - sum % 10) % 10);
                if (Chance(10)) text.insert(static_cast<size_t>(Between(0, length - 1)), 1, ' ');
                return text.substr(0, static_cast<size_t>(max));
            }
            case 3: {
                const int length = static_cast<int>(Between(1, 80));
                for (int i = 0; i < length; ++i) text += char('0' + Between(0, 9));
                return text.substr(0, static_cast<size_t>(max));
            }
            case 4: {
                const int length = static_cast<int>(Between(1, 60));
                for (int i = 0; i < length; ++i) text += char(NonZeroByte());
                return text.substr(0, static_cast<size_t>(max));
            }
            default:
                *terminated = false;
                for (int i = 0; i < max; ++i) text += char(Chance(70) ? '0' + Between(0, 9) : NonZeroByte());
                return text;
        }
    }
    // A document number text: the usual forms, long digit runs, or none with no NUL.
    std::string NumberText(int max, bool* terminated) {
        *terminated = true;
        std::string text;
        switch (Between(0, 5)) {
            case 0:
                return "FV " + std::to_string(Between(0, 99999)) + "/2026";
            case 1:
                return std::to_string(Between(0, 2147483647)) + "/" + std::to_string(Between(0, 9999));
            case 2:
                for (int i = 0, n = static_cast<int>(Between(1, 220)); i < n; ++i) {
                    text += char(Chance(90) ? '0' + Between(0, 9) : NonZeroByte());
                }
                return text.substr(0, static_cast<size_t>(max));
            case 3:
                return "/" + std::to_string(Between(0, 99));
            case 4:
                return "";
            default:
                *terminated = false;
                for (int i = 0; i < max; ++i) text += char(Chance(80) ? '0' + Between(0, 9) : NonZeroByte());
                return text;
        }
    }

  private:
    std::mt19937 engine_;
};

std::vector<unsigned char> RandomBytes(Source& source, int size) {
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    for (unsigned char& b : bytes) b = source.Byte();
    return bytes;
}

// One record as generated, with what the host adds to a card when it delivers it.
struct RandomRecord {
    std::vector<unsigned char> bytes;
    std::map<int16_t, int32_t> stock;  // cards: stock per warehouse number
    RecordFill fill;                   // cards: damage applied after the stock
};

// The records of one seed.
struct RandomTables {
    std::vector<RandomRecord> headers;
    std::vector<RandomRecord> lines;
    std::vector<RandomRecord> cards;
    std::map<int32_t, std::vector<uint32_t>> linesByKey;  // document key -> its lines, in order
};

// The tables of the last seed, kept for the accessors below.
RandomTables g_random;

RandomTables Generate(uint32_t seed) {
    Source source(seed);
    RandomTables data;
    const int headers = static_cast<int>(source.Between(0, kMaxHeaders));
    for (int h = 0; h < headers; ++h) {
        RandomRecord header;
        header.bytes = RandomBytes(source, header::kSize);
        bool terminated = true;
        // A number text without its NUL runs over the date, as a damaged record would.
        const bool numberFirst = source.Chance(50);
        const std::string date = source.Date(&terminated);
        const bool dateTerminated = terminated;
        const std::string number =
            source.NumberText(numberFirst ? header::kSize - header::kNumberText - 4 : 200, &terminated);
        if (numberFirst) {
            PutText(header.bytes, header::kNumberText, number, terminated);
            PutText(header.bytes, header::kDocumentDate, date, dateTerminated);
        } else {
            PutText(header.bytes, header::kDocumentDate, date, dateTerminated);
            PutText(header.bytes, header::kNumberText, number, terminated);
        }
        const int32_t key = source.Chance(90) ? static_cast<int32_t>(source.Between(-2, 12)) : source.Int32();
        Put(header.bytes, header::kDocumentKey, key);
        data.headers.push_back(std::move(header));

        // Lines are filed under the key; a key that two headers share serves both.
        const int lines = static_cast<int>(source.Between(0, kMaxLinesPerHeader));
        for (int l = 0; l < lines; ++l) {
            RandomRecord line;
            line.bytes = RandomBytes(source, line::kSize);
            Put(line.bytes, line::kQuantity, source.Int32());
            Put(line.bytes, line::kAmount, source.Amount());
            Put(line.bytes, line::kLineFlags,
                static_cast<uint8_t>(source.Chance(70) ? source.Byte() & 0xFE : source.Byte()));
            Put(line.bytes, line::kGroup, source.Index(450));
            Put(line.bytes, line::kWarehouse, source.Index(100));
            Put(line.bytes, line::kFlagWord, source.FlagWord());
            // An unterminated code runs over every later field, up to the record's end.
            const std::string ean = source.Code(line::kSize - line::kEan, &terminated);
            const size_t room = terminated ? layout::kLineEanRoom : ean.size();
            PutText(line.bytes, line::kEan,
                    ean.size() <= room || source.Chance(10) ? ean : ean.substr(0, room), terminated);
            data.lines.push_back(std::move(line));
            data.linesByKey[key].push_back(static_cast<uint32_t>(data.lines.size() - 1));
        }
    }
    const int cards = static_cast<int>(source.Between(0, kMaxCards));
    for (int c = 0; c < cards; ++c) {
        RandomRecord card;
        card.bytes = RandomBytes(source, card::kSize);
        bool terminated = true;
        const std::string ean = source.Code(layout::kCardEanRoom, &terminated);
        if (terminated) {
            PutText(card.bytes, card::kEan, ean, true);
        } else {
            // Damage from the code to the record's end: no NUL anywhere after it.
            card.fill.from = card::kEan;
            card.fill.byte = static_cast<unsigned char>('0' + source.Between(1, 9));
        }
        Put(card.bytes, card::kGroup, source.Index(450));
        Put(card.bytes, card::kFlagWord, source.FlagWord());
        const int entries = static_cast<int>(source.Between(0, kMaxStockEntries));
        for (int s = 0; s < entries; ++s) card.stock[source.Index(100)] = source.Int32();
        data.cards.push_back(std::move(card));
    }
    return data;
}

// The host's form of the records.
HostData ToHostData(const RandomTables& tables) {
    HostData data;
    for (const RandomRecord& r : tables.headers) data.headers.Add(r.bytes.data());
    for (const RandomRecord& r : tables.lines) data.lines.Add(r.bytes.data());
    for (const RandomRecord& r : tables.cards) {
        data.cards.Add(r.bytes.data());
        CardFigures figures;
        for (const auto& [warehouse, stock] : r.stock) figures.SetStock(warehouse, stock);
        figures.fill = r.fill;
        data.cardFigures.push_back(std::move(figures));
    }
    data.linesByKey = tables.linesByKey;
    return data;
}

const std::vector<RandomRecord>* RecordsOf(int32_t table) {
    if (table == header::kTable) return &g_random.headers;
    if (table == line::kTable) return &g_random.lines;
    if (table == card::kTable) return &g_random.cards;
    return nullptr;
}

}  // namespace
}  // namespace tarnok

using namespace tarnok;

extern "C" {

void TarnokInstallRandomHostData(uint32_t seed, TarnokRandomShape* shape) {
    g_random = Generate(seed);
    if (shape != nullptr) {
        shape->headers = static_cast<uint32_t>(g_random.headers.size());
        shape->lines = static_cast<uint32_t>(g_random.lines.size());
        shape->cards = static_cast<uint32_t>(g_random.cards.size());
    }
    InstallHostData(ToHostData(g_random));
}

int TarnokRandomRecord(int32_t table, uint32_t index, int32_t warehouse, unsigned char* out, uint32_t size) {
    const std::vector<RandomRecord>* records = RecordsOf(table);
    if (records == nullptr || index >= records->size() || out == nullptr) return 0;
    const RandomRecord& record = (*records)[index];
    if (size != record.bytes.size()) return 0;
    memcpy(out, record.bytes.data(), size);
    if (table == card::kTable) {
        // What the host adds at delivery: the warehouse's stock, then the damage.
        const auto stock = record.stock.find(static_cast<int16_t>(warehouse));
        const int32_t value = stock == record.stock.end() ? 0 : stock->second;
        memcpy(out + card::kStock, &value, sizeof(value));
        for (int i = record.fill.from; i >= 0 && i < card::kSize; ++i) out[i] = record.fill.byte;
    }
    return 1;
}

uint32_t TarnokRandomLinesOfKey(int32_t key, uint32_t* out, uint32_t max) {
    const auto found = g_random.linesByKey.find(key);
    if (found == g_random.linesByKey.end()) return 0;
    const std::vector<uint32_t>& lines = found->second;
    for (size_t i = 0; i < lines.size() && i < max && out != nullptr; ++i)
        out[i] = static_cast<uint32_t>(lines[i]);
    return static_cast<uint32_t>(lines.size());
}

}  // extern "C"
