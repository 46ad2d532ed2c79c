// Random host tables from a seed: hostile values in every field that the export
// writers read, installed as the host's own records.
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "host_tables.h"
#include "tarnok_control_random.h"

namespace tarnok {
namespace {

// Field offsets of the records, as the host lays them out.
constexpr int kHeaderNumberOffset = 19;
constexpr int kHeaderDateOffset = 230;
constexpr int kHeaderKeyOffset = 1264;
constexpr int kEanOffset = 123;
constexpr int kLineQuantityOffset = 140;
constexpr int kLineAmountOffset = 158;
constexpr int kLineFlagsOffset = 200;
constexpr int kLineGroupOffset = 214;
constexpr int kLineWarehouseOffset = 509;
constexpr int kLineFlagWordOffset = 511;
constexpr int kCardGroupOffset = 524;
constexpr int kCardFlagWordOffset = 1022;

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

template <typename T>
void Put(std::vector<unsigned char>& bytes, int offset, T value) {
    memcpy(bytes.data() + offset, &value, sizeof(value));  // the target is little-endian
}

// A text at an offset, with its NUL when it has one and room is left.
void PutText(std::vector<unsigned char>& bytes, int offset, const std::string& text, bool terminated) {
    memcpy(bytes.data() + offset, text.data(), text.size());
    const size_t end = static_cast<size_t>(offset) + text.size();
    if (terminated && end < bytes.size()) bytes[end] = 0;
}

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
        header.bytes = RandomBytes(source, kHeaderSize);
        bool terminated = true;
        // A number text without its NUL runs over the date, as a damaged record would.
        const bool numberFirst = source.Chance(50);
        const std::string date = source.Date(&terminated);
        const bool dateTerminated = terminated;
        const std::string number =
            source.NumberText(numberFirst ? kHeaderSize - kHeaderNumberOffset - 4 : 200, &terminated);
        if (numberFirst) {
            PutText(header.bytes, kHeaderNumberOffset, number, terminated);
            PutText(header.bytes, kHeaderDateOffset, date, dateTerminated);
        } else {
            PutText(header.bytes, kHeaderDateOffset, date, dateTerminated);
            PutText(header.bytes, kHeaderNumberOffset, number, terminated);
        }
        const int32_t key = source.Chance(90) ? static_cast<int32_t>(source.Between(-2, 12)) : source.Int32();
        Put(header.bytes, kHeaderKeyOffset, key);
        data.headers.push_back(std::move(header));

        // Lines are filed under the key; a key that two headers share serves both.
        const int lines = static_cast<int>(source.Between(0, kMaxLinesPerHeader));
        for (int l = 0; l < lines; ++l) {
            RandomRecord line;
            line.bytes = RandomBytes(source, kLineSize);
            Put(line.bytes, kLineQuantityOffset, source.Int32());
            Put(line.bytes, kLineAmountOffset, source.Amount());
            Put(line.bytes, kLineFlagsOffset,
                static_cast<uint8_t>(source.Chance(70) ? source.Byte() & 0xFE : source.Byte()));
            Put(line.bytes, kLineGroupOffset, source.Index(450));
            Put(line.bytes, kLineWarehouseOffset, source.Index(100));
            Put(line.bytes, kLineFlagWordOffset, source.FlagWord());
            // An unterminated code runs over every later field, up to the record's end.
            const std::string ean = source.Code(kLineSize - kEanOffset, &terminated);
            const size_t room = terminated ? kLineQuantityOffset - kEanOffset - 1 : ean.size();
            PutText(line.bytes, kEanOffset,
                    ean.size() <= room || source.Chance(10) ? ean : ean.substr(0, room), terminated);
            data.lines.push_back(std::move(line));
            data.linesByKey[key].push_back(static_cast<uint32_t>(data.lines.size() - 1));
        }
    }
    const int cards = static_cast<int>(source.Between(0, kMaxCards));
    for (int c = 0; c < cards; ++c) {
        RandomRecord card;
        card.bytes = RandomBytes(source, kCardSize);
        bool terminated = true;
        const std::string ean = source.Code(kCardStockOffset - kEanOffset - 1, &terminated);
        if (terminated) {
            PutText(card.bytes, kEanOffset, ean, true);
        } else {
            // Damage from the code to the record's end: no NUL anywhere after it.
            card.fill.from = kEanOffset;
            card.fill.byte = static_cast<unsigned char>('0' + source.Between(1, 9));
        }
        Put(card.bytes, kCardGroupOffset, source.Index(450));
        Put(card.bytes, kCardFlagWordOffset, source.FlagWord());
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
    if (table == kHeaderTable) return &g_random.headers;
    if (table == kLineTable) return &g_random.lines;
    if (table == kCardTable) return &g_random.cards;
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
    if (table == kCardTable) {
        // What the host adds at delivery: the warehouse's stock, then the damage.
        const auto stock = record.stock.find(static_cast<int16_t>(warehouse));
        const int32_t value = stock == record.stock.end() ? 0 : stock->second;
        memcpy(out + kCardStockOffset, &value, sizeof(value));
        for (int i = record.fill.from; i >= 0 && i < kCardSize; ++i) out[i] = record.fill.byte;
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
