// Synthetic host data at scale, from a fixed seed: sales documents with their lines
// and product cards with stock in a range of warehouses (tarnok_control_bench.h).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostsim/control/tarnok_control_bench.h"
#include "hostsim/tables/host_tables.h"

namespace tarnok {
namespace {

using layout::Put;
using layout::PutText;
namespace header = layout::header;
namespace line = layout::line;
namespace card = layout::card;
// Document keys start here and step by this much: a key is not a record index.
constexpr int32_t kFirstDocumentKey = 70001;
constexpr int32_t kDocumentKeyStep = 3;
// EAN-13 codes: a country prefix, random digits and the GS1 check digit.
constexpr char kEanPrefix[] = "590";
constexpr int kEanLength = 13;
constexpr int kEanCheckWeight = 3;  // of every second digit, from the one left of the check digit
// Quantities in thousandths, amounts in hundredths; every tenth line is a return.
constexpr uint32_t kMaxQuantity = 5000000;
constexpr uint32_t kMaxAmountCents = 100000000;
constexpr uint32_t kReturnEvery = 10;
// Stock per warehouse: up to this much, an eighth of the cards none, some below zero.
constexpr uint32_t kStockSpan = 5100000;
constexpr int32_t kLowestStock = -100000;
constexpr uint32_t kNoStockEvery = 8;
constexpr uint32_t kPerMille = 1000;
// Stored bytes per record, about, for reserving the store at once.
constexpr size_t kStoredPerHeader = 48;
constexpr size_t kStoredPerLine = 64;
constexpr size_t kStoredPerCard = 40;
// Map node and vector of one document's entry in the lines index, about.
constexpr size_t kIndexEntryBytes = 48;

// splitmix64: the same numbers from a seed on every platform.
class Random {
  public:
    explicit Random(uint64_t seed) : state_(seed) {}
    // Adds a fixed odd constant to the state, then mixes a copy of it through shifts and
    // multiplications. The arithmetic is unsigned and wraps at 64 bits, which the language
    // defines, so a seed gives the same run everywhere.
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // From 0 to n - 1. n must not be zero, since it is the divisor; ShapeIsUsable keeps out the
    // shapes that would pass a zero here.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    // A chance of 0 takes no number from the sequence, so turning a rate on or off also shifts
    // every value drawn after it. From 1000 up it is always true.
    bool PerMille(uint32_t chance) { return chance != 0 && Below(kPerMille) < chance; }

  private:
    // Moves on with each draw: adding, dropping or reordering draws changes all the later data of
    // the same seed.
    uint64_t state_;
};

// A host date DDMMYYYY of its parts.
std::string DateOf(int year, int month, int day) {
    char text[16];
    snprintf(text, sizeof(text), "%02d%02d%04d", day, month, year);
    return text;
}

// The host date of the next day.
std::string NextDay(const std::string& date) {
    int y = 0, m = 0, d = 0;
    SplitHostDate(date.c_str(), &y, &m, &d);
    // HostDayNumber gives 0 for a text that is no date, which makes it the test for the month's
    // end. 28022026 tries 29022026, fails and becomes 01032026; 31122026 becomes 01012027.
    if (HostDayNumber(DateOf(y, m, d + 1).c_str()) != 0) return DateOf(y, m, d + 1);
    if (m < 12) return DateOf(y, m + 1, 1);
    return DateOf(y + 1, 1, 1);
}

// The host date of the day before.
std::string PreviousDay(const std::string& date) {
    int y = 0, m = 0, d = 0;
    SplitHostDate(date.c_str(), &y, &m, &d);
    if (d > 1) return DateOf(y, m, d - 1);
    if (m == 1) return DateOf(y - 1, 12, 31);
    // Tries the last days of the month before, downwards, until one exists: for 01032026 it
    // rejects 31, 30 and 29 February and returns 28022026.
    for (int last = 31;; --last) {
        if (HostDayNumber(DateOf(y, m - 1, last).c_str()) != 0) return DateOf(y, m - 1, last);
    }
}

// An EAN-13 code that passes the EAN test, or one with a wrong check digit.
void MakeEan(Random& random, bool valid, char* out) {
    const size_t prefix = strlen(kEanPrefix);
    memcpy(out, kEanPrefix, prefix);
    for (size_t i = prefix; i < kEanLength - 1; ++i) out[i] = static_cast<char>('0' + random.Below(10));
    int sum = 0;
    // Index 11, left of the check digit, is odd and gets weight 3. For 590000000000 the sum is 5 +
    // 27 + 0 = 32.
    for (int i = 0; i < kEanLength - 1; ++i) sum += (out[i] - '0') * (i % 2 == 1 ? kEanCheckWeight : 1);
    // The sum 32 gives 10 - 2 = 8. The outer remainder turns a 10 into 0 when the sum is already a
    // multiple of ten.
    int check = (10 - sum % 10) % 10;
    // The next digit up, 9 turning into 0, always differs from the right one, so the code is sure
    // to fail.
    if (!valid) check = (check + 1) % 10;
    out[kEanLength - 1] = static_cast<char>('0' + check);
    out[kEanLength] = '\0';
}

// Groups, warehouses and the days of the period are divisors in the draws, so none may be empty.
// The number of cards is not tested: zero gives an empty card table.
bool ShapeIsUsable(const TarnokSyntheticShape& shape) {
    return shape.documents > 0 && shape.linesPerDocument > 0 && shape.warehouses > 0 && shape.groups > 0 &&
           HostDayNumber(shape.today) != 0 && HostDayNumber(shape.periodFrom) != 0 &&
           HostDayNumber(shape.periodTo) >= HostDayNumber(shape.periodFrom);
}

}  // namespace
}  // namespace tarnok

using namespace tarnok;

extern "C" {

// Returns 0 for a null or unusable shape, before anything is installed, and 1 once the new data is
// in place. info may be null.
int TarnokInstallSyntheticData(const TarnokSyntheticShape* shape, TarnokSyntheticInfo* info) {
    if (shape == nullptr || !ShapeIsUsable(*shape)) return 0;
    const TarnokSyntheticShape& s = *shape;
    Random random(s.seed);
    std::vector<std::string> period;
    // Both ends belong to the period. Day numbers are compared because DDMMYYYY texts do not sort
    // by date.
    for (std::string d = s.periodFrom; HostDayNumber(d.c_str()) <= HostDayNumber(s.periodTo); d = NextDay(d))
        period.push_back(d);
    // Documents outside the period fall on the day just before it or just after it, the closest
    // misses for a date filter.
    const std::string before = PreviousDay(s.periodFrom);
    const std::string after = NextDay(s.periodTo);

    HostData data;
    data.today = s.today;
    // Widened before multiplying, so that the product is not cut to 32 bits where size_t is wider.
    const size_t lineCount = static_cast<size_t>(s.documents) * s.linesPerDocument;
    data.headers.Reserve(s.documents, kStoredPerHeader);
    data.lines.Reserve(lineCount, kStoredPerLine);
    data.cards.Reserve(s.cards, kStoredPerCard);

    // One buffer per table serves all its records; bytes that no field below overwrites keep their
    // garbage filling.
    std::vector<unsigned char> header = layout::GarbageRecord(header::kSize);
    std::vector<unsigned char> line = layout::GarbageRecord(line::kSize);
    std::vector<unsigned char> card = layout::GarbageRecord(card::kSize);
    char text[64];
    for (uint32_t n = 0; n < s.documents; ++n) {
        const std::string& date = random.PerMille(s.outOfPeriodPerMille)
                                      ? (random.Below(2) ? before : after)
                                      : period[random.Below(static_cast<uint32_t>(period.size()))];
        int year = 0, month = 0, day = 0;
        SplitHostDate(date.c_str(), &year, &month, &day);
        snprintf(text, sizeof(text), "FV %u/%04d", n + 1, year);
        PutText(header, header::kNumberText, text);
        PutText(header, header::kDocumentDate, date.c_str());
        // The third document, n = 2, gets 70001 + 2 * 3 = 70007.
        const int32_t key = kFirstDocumentKey + static_cast<int32_t>(n) * kDocumentKeyStep;
        Put(header, header::kDocumentKey, key);
        data.headers.Add(header.data());
        std::vector<uint32_t>& ofDocument = data.linesByKey[key];
        ofDocument.reserve(s.linesPerDocument);
        for (uint32_t k = 0; k < s.linesPerDocument; ++k) {
            MakeEan(random, !random.PerMille(s.invalidEanPerMille), text);
            PutText(line, line::kEan, text);
            // From 1 to 5000000, never zero, because a zero quantity is one of the reasons to skip
            // a line.
            int32_t quantity = static_cast<int32_t>(1 + random.Below(kMaxQuantity));
            // Drawn per line, so about one in ten is negative, not exactly each tenth.
            if (random.Below(kReturnEvery) == 0) quantity = -quantity;
            // The skip bit is cleared and the flag word below starts at 1, so an ordinary line
            // carries no skip reason by accident.
            unsigned flags = random.Below(256) & ~line::kSkipBit;
            uint16_t flagWord = static_cast<uint16_t>(1 + random.Below(UINT16_MAX));
            // A skipped line gets exactly one of the three reasons, which lets each be exercised
            // on its own.
            if (random.PerMille(s.skippedLinePerMille)) {
                const uint32_t how = random.Below(3);
                if (how == 0) flagWord = 0;
                if (how == 1) flags |= line::kSkipBit;
                if (how == 2) quantity = 0;
            }
            Put(line, line::kQuantity, quantity);
            // From 0.00 to 999999.99; a return keeps a positive amount.
            Put(line, line::kAmount, static_cast<double>(random.Below(kMaxAmountCents)) / 100.0);
            Put(line, line::kLineFlags, static_cast<uint8_t>(flags));
            Put(line, line::kGroup,
                static_cast<int16_t>(s.firstGroup + random.Below(static_cast<uint32_t>(s.groups))));
            Put(line, line::kWarehouse,
                static_cast<int16_t>(s.firstWarehouse + random.Below(static_cast<uint32_t>(s.warehouses))));
            Put(line, line::kFlagWord, flagWord);
            // The index lists a document's lines by their position in the line table, in the order
            // they were added.
            ofDocument.push_back(static_cast<uint32_t>(data.lines.Add(line.data())));
        }
    }
    // Runs parallel to the cards: entry n holds the stock of card n, so both must grow together.
    data.cardFigures.reserve(s.cards);
    for (uint32_t n = 0; n < s.cards; ++n) {
        MakeEan(random, !random.PerMille(s.invalidEanPerMille), text);
        PutText(card, card::kEan, text);
        Put(card, card::kGroup,
            static_cast<int16_t>(s.firstGroup + random.Below(static_cast<uint32_t>(s.groups))));
        Put(card, card::kFlagWord, static_cast<uint16_t>(1 + random.Below(UINT16_MAX)));
        data.cards.Add(card.data());
        CardFigures figures;
        figures.stock.reserve(static_cast<size_t>(s.warehouses));
        for (int16_t w = 0; w < s.warehouses; ++w) {
            // Drawn for each warehouse of a card, not once per card. One draw in eight gives 0;
            // the others range from -100000 to -100000 + 5099999 = 4999999.
            const int32_t stock = random.Below(kNoStockEvery) == 0
                                      ? 0
                                      : kLowestStock + static_cast<int32_t>(random.Below(kStockSpan));
            figures.SetStock(static_cast<int16_t>(s.firstWarehouse + w), stock);
        }
        data.cardFigures.push_back(std::move(figures));
    }

    if (info != nullptr) {
        info->headers = static_cast<uint32_t>(data.headers.size());
        info->lines = static_cast<uint32_t>(data.lines.size());
        info->cards = static_cast<uint32_t>(data.cards.size());
        // The size of the records at full length, to set against the bytes the store holds.
        info->recordBytes = static_cast<uint64_t>(data.headers.size()) * header::kSize +
                            static_cast<uint64_t>(data.lines.size()) * line::kSize +
                            static_cast<uint64_t>(data.cards.size()) * card::kSize;
        // Partly an estimate: the index counts a flat 48 bytes per document plus 4 per line.
        info->storedBytes =
            data.headers.storedBytes() + data.lines.storedBytes() + data.cards.storedBytes() +
            data.cardFigures.size() *
                (sizeof(CardFigures) + static_cast<size_t>(s.warehouses) * sizeof(WarehouseStock)) +
            data.linesByKey.size() * kIndexEntryBytes + data.lines.size() * sizeof(uint32_t);
    }
    // Has to come after info is filled, since the move gives the tables away.
    InstallHostData(std::move(data));
    return 1;
}

int64_t TarnokTableAskedAt(int32_t table) { return TableAskedAt(table); }
int64_t TarnokTableAskedAtProcessorTime(int32_t table) { return TableAskedAtProcessorTime(table); }
int64_t TarnokThreadProcessorTime() { return ThreadProcessorTime(); }
void TarnokSetTableAskedHook(void (*hook)(int32_t table)) { SetTableAskedHook(hook); }

}  // extern "C"
