// Sample data of the host's tables, read from JSON.
//
// {
//   "today": "18122026",              host date DDMMYYYY (optional)
//   "currentWarehouse": 7,            the host's current warehouse number (optional)
//   "headers": [ {                    table 44, in cursor order
//       "number": "FV 12/2019",       offset 19, text ("" by default)
//       "date": "15032019",           offset 230, up to 8 characters, kept as given ("")
//       "key": 1,                     offset 1264, int32 (0)
//       "fill": {"from": 19, "char": "7"},   damage: that byte from there to the end
//       "lines": [ {                  table 45, selected by the header's key
//           "ean": "5901234123457",   offset 123, text ("")
//           "quantity": 2500,         offset 140, int32 (1000)
//           "amount": 12345.99,       offset 158, double, or "nan", "inf", "-inf" (0)
//           "lineFlags": 0,           offset 200, byte (0)
//           "group": 1,               offset 214, int16 (1)
//           "warehouse": 1,           offset 509, int16 (1)
//           "flagWord": 1,            offset 511, int16 (1)
//           "fill": {...} } ] } ],
//   "cards": [ {                      table 49, in cursor order
//       "ean": "...", "group": 1, "flagWord": 1,   offsets 123, 524, 1022 (defaults "", 1, 1)
//       "stock": {"2": 2500},         offset 175 per warehouse number; 0 where not given
//       "fill": {...} } ]
// }
//
// Texts are host bytes: every character U+0000..U+00FF stands for the byte of that
// value (so Mazovia 'ł' is "\u0092"). A text with its NUL must end before the next
// field of its record. Unknown keys, wrong types and values outside a field's range are
// refused with the JSON path of the value and the reason; a repeated key keeps its last
// value.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>

#include "hostsim/tables/host_tables.h"

namespace tarnok {
namespace {

using Value = nlohmann::json;
using layout::Put;
using layout::PutText;
namespace header = layout::header;
namespace line = layout::line;
namespace card = layout::card;

// A JSON string's characters as host bytes: U+0000..U+00FF each give the byte of that
// value; false for a character above U+00FF.
bool HostBytes(const std::string& utf8, std::string* out) {
    out->clear();
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out->push_back(static_cast<char>(c));
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
            const unsigned char next = static_cast<unsigned char>(utf8[++i]);
            out->push_back(static_cast<char>(((c & 0x03) << 6) | (next & 0x3F)));
        } else {
            return false;
        }
    }
    return true;
}

// One record being built: its bytes and its damage fill.
struct Record {
    std::vector<unsigned char> bytes;
    RecordFill fill;
};

// Builds records from parsed values; the first refusal wins.
class Loader {
  public:
    std::string error;

    bool Fail(const std::string& path, const std::string& reason) {
        if (error.empty()) error = path + ": " + reason;
        return false;
    }

    // Every key of an object must be one of the allowed ones.
    bool CheckKeys(const Value& object, const std::string& path, std::initializer_list<const char*> allowed) {
        if (!object.is_object()) return Fail(path, "expected an object");
        for (const auto& member : object.items()) {
            bool known = false;
            for (const char* name : allowed) known = known || member.key() == name;
            if (!known) return Fail(path + "/" + member.key(), "unknown key");
        }
        return true;
    }
    static const Value* Member(const Value& object, const char* name) {
        const auto found = object.find(name);
        return found == object.end() ? nullptr : &*found;
    }
    // An integer JSON value, when it is one that fits 64 bits.
    static bool AsInteger(const Value& value, long long* out) {
        if (value.is_number_integer() && !value.is_number_unsigned())
            return *out = value.get<long long>(), true;
        if (value.is_number_unsigned() &&
            value.get<unsigned long long>() <= static_cast<unsigned long long>(INT64_MAX)) {
            return *out = static_cast<long long>(value.get<unsigned long long>()), true;
        }
        return false;
    }

    // An integer member within [low, high], or the default when absent.
    bool Integer(const Value& object, const std::string& path, const char* name, long long low,
                 long long high, long long fallback, long long* out) {
        const Value* value = Member(object, name);
        *out = fallback;
        if (value == nullptr) return true;
        const std::string at = path + "/" + name;
        if (!value->is_number()) return Fail(at, "expected an integer");
        long long integer = 0;
        if (!AsInteger(*value, &integer)) {
            return Fail(at, value->is_number_float()
                                ? "expected an integer"
                                : "outside " + std::to_string(low) + ".." + std::to_string(high));
        }
        if (integer < low || integer > high) {
            return Fail(at, std::to_string(integer) + " is outside " + std::to_string(low) + ".." +
                                std::to_string(high));
        }
        *out = integer;
        return true;
    }
    // A text member of at most maxLength bytes, or "" when absent.
    bool Text(const Value& object, const std::string& path, const char* name, size_t maxLength,
              std::string* out) {
        const Value* value = Member(object, name);
        out->clear();
        if (value == nullptr) return true;
        const std::string at = path + "/" + name;
        if (!value->is_string()) return Fail(at, "expected a string");
        std::string bytes;
        if (!HostBytes(value->get<std::string>(), &bytes))
            return Fail(at, "a character above U+00FF has no host byte");
        if (bytes.find('\0') != std::string::npos) return Fail(at, "NUL inside the text");
        if (bytes.size() > maxLength) {
            return Fail(at, std::to_string(bytes.size()) + " characters; the field holds at most " +
                                std::to_string(maxLength));
        }
        *out = bytes;
        return true;
    }
    // The optional "fill" damage of a record of the given size.
    bool Fill(const Value& object, const std::string& path, int size, RecordFill* out) {
        const Value* value = Member(object, "fill");
        if (value == nullptr) return true;
        const std::string at = path + "/fill";
        if (!CheckKeys(*value, at, {"from", "char"})) return false;
        long long from = 0;
        if (Member(*value, "from") == nullptr) return Fail(at + "/from", "missing");
        if (!Integer(*value, at, "from", 0, size - 1, 0, &from)) return false;
        std::string c;
        if (!Text(*value, at, "char", 1, &c)) return false;
        if (c.size() != 1) return Fail(at + "/char", "expected one non-NUL character");
        out->from = static_cast<int>(from);
        out->byte = static_cast<unsigned char>(c[0]);
        return true;
    }

    bool Header(const Value& v, const std::string& path, HostData* data) {
        if (!CheckKeys(v, path, {"number", "date", "key", "fill", "lines"})) return false;
        Record record;
        record.bytes = layout::GarbageRecord(header::kSize);
        std::string number;
        std::string date;
        long long key = 0;
        // The number text ends before the date; the date holds 8 characters.
        if (!Text(v, path, "number", layout::kNumberTextRoom, &number) ||
            !Text(v, path, "date", header::kDateLength, &date) ||
            !Integer(v, path, "key", INT32_MIN, INT32_MAX, 0, &key) ||
            !Fill(v, path, header::kSize, &record.fill)) {
            return false;
        }
        PutText(record.bytes, header::kNumberText, number);
        PutText(record.bytes, header::kDocumentDate, date);
        Put(record.bytes, header::kDocumentKey, static_cast<int32_t>(key));
        ApplyFill(record);
        const int32_t finalKey = layout::Get<int32_t>(record.bytes.data(), header::kDocumentKey);
        data->headers.Add(record.bytes.data());
        const Value* lines = Member(v, "lines");
        if (lines == nullptr) return true;
        if (!lines->is_array()) return Fail(path + "/lines", "expected an array");
        for (size_t i = 0; i < lines->size(); ++i) {
            if (!Line((*lines)[i], path + "/lines/" + std::to_string(i), data)) return false;
            data->linesByKey[finalKey].push_back(static_cast<uint32_t>(data->lines.size() - 1));
        }
        return true;
    }
    bool Line(const Value& v, const std::string& path, HostData* data) {
        if (!CheckKeys(
                v, path,
                {"ean", "quantity", "amount", "lineFlags", "group", "warehouse", "flagWord", "fill"})) {
            return false;
        }
        Record record;
        record.bytes = layout::GarbageRecord(line::kSize);
        std::string ean;
        long long quantity = 0, lineFlags = 0, group = 0, warehouse = 0, flagWord = 0;
        double amount = 0;
        // The EAN ends before the quantity.
        if (!Text(v, path, "ean", layout::kLineEanRoom, &ean) ||
            !Integer(v, path, "quantity", INT32_MIN, INT32_MAX, 1000, &quantity) ||
            !Amount(v, path, &amount) || !Integer(v, path, "lineFlags", 0, 255, 0, &lineFlags) ||
            !Integer(v, path, "group", INT16_MIN, INT16_MAX, 1, &group) ||
            !Integer(v, path, "warehouse", INT16_MIN, INT16_MAX, 1, &warehouse) ||
            !Integer(v, path, "flagWord", INT16_MIN, UINT16_MAX, 1, &flagWord) ||
            !Fill(v, path, line::kSize, &record.fill)) {
            return false;
        }
        PutText(record.bytes, line::kEan, ean);
        Put(record.bytes, line::kQuantity, static_cast<int32_t>(quantity));
        Put(record.bytes, line::kAmount, amount);
        Put(record.bytes, line::kLineFlags, static_cast<uint8_t>(lineFlags));
        Put(record.bytes, line::kGroup, static_cast<int16_t>(group));
        Put(record.bytes, line::kWarehouse, static_cast<int16_t>(warehouse));
        Put(record.bytes, line::kFlagWord, static_cast<uint16_t>(flagWord));
        ApplyFill(record);
        data->lines.Add(record.bytes.data());
        return true;
    }
    bool Amount(const Value& v, const std::string& path, double* out) {
        const Value* value = Member(v, "amount");
        *out = 0;
        if (value == nullptr) return true;
        if (value->is_number()) {
            *out = value->get<double>();
            if (!std::isfinite(*out)) return Fail(path + "/amount", "outside the range of a double");
            return true;
        }
        if (value->is_string()) {
            const std::string text = value->get<std::string>();
            if (text == "nan") return *out = std::numeric_limits<double>::quiet_NaN(), true;
            if (text == "inf") return *out = std::numeric_limits<double>::infinity(), true;
            if (text == "-inf") return *out = -std::numeric_limits<double>::infinity(), true;
        }
        return Fail(path + "/amount", "expected a number, \"nan\", \"inf\" or \"-inf\"");
    }
    bool Card(const Value& v, const std::string& path, HostData* data) {
        if (!CheckKeys(v, path, {"ean", "group", "flagWord", "stock", "fill"})) return false;
        Record record;
        record.bytes = layout::GarbageRecord(card::kSize);
        CardFigures figures;
        std::string ean;
        long long group = 0, flagWord = 0;
        // The EAN ends before the stock.
        if (!Text(v, path, "ean", layout::kCardEanRoom, &ean) ||
            !Integer(v, path, "group", INT16_MIN, INT16_MAX, 1, &group) ||
            !Integer(v, path, "flagWord", INT16_MIN, UINT16_MAX, 1, &flagWord) ||
            !Fill(v, path, card::kSize, &figures.fill)) {
            return false;
        }
        PutText(record.bytes, card::kEan, ean);
        Put(record.bytes, card::kGroup, static_cast<int16_t>(group));
        Put(record.bytes, card::kFlagWord, static_cast<uint16_t>(flagWord));
        if (const Value* stock = Member(v, "stock")) {
            if (!stock->is_object()) return Fail(path + "/stock", "expected an object");
            for (const auto& member : stock->items()) {
                const std::string at = path + "/stock/" + member.key();
                char* end = nullptr;
                const long number = strtol(member.key().c_str(), &end, 10);
                if (member.key().empty() || *end != '\0' || number < INT16_MIN || number > INT16_MAX) {
                    return Fail(at, "a warehouse number is an integer -32768..32767");
                }
                long long value = 0;
                if (!AsInteger(member.value(), &value) || value < INT32_MIN || value > INT32_MAX) {
                    return Fail(at, "a stock is an integer -2147483648..2147483647");
                }
                figures.SetStock(static_cast<int16_t>(number), static_cast<int32_t>(value));
            }
        }
        data->cards.Add(record.bytes.data());
        data->cardFigures.push_back(std::move(figures));  // the fill is applied at delivery, after the stock
        return true;
    }
    static void ApplyFill(Record& record) {
        if (record.fill.from < 0) return;
        for (size_t i = static_cast<size_t>(record.fill.from); i < record.bytes.size(); ++i) {
            record.bytes[i] = record.fill.byte;
        }
    }
    // One array member of the top object, each item read by `one`.
    template <typename F>
    bool Each(const Value& top, const char* name, F one) {
        const Value* list = Member(top, name);
        if (list == nullptr) return true;
        if (!list->is_array()) return Fail(std::string("/") + name, "expected an array");
        for (size_t i = 0; i < list->size(); ++i) {
            if (!one((*list)[i], std::string("/") + name + "/" + std::to_string(i))) return false;
        }
        return true;
    }
};

}  // namespace

// Reads sample data from JSON text; false with "path: reason" in error.
bool ParseHostData(const std::string& text, HostData* data, std::string* error) {
    Value top;
    try {
        top = Value::parse(text);
    } catch (const Value::parse_error& e) {
        *error = std::string("JSON text at byte ") + std::to_string(e.byte) + ": " + e.what();
        return false;
    }
    Loader loader;
    *data = HostData();
    bool ok = loader.CheckKeys(top, "", {"today", "currentWarehouse", "headers", "cards"});
    if (ok) {
        if (const Value* today = Loader::Member(top, "today")) {
            if (!today->is_string() || HostDayNumber(today->get<std::string>().c_str()) == 0) {
                ok = loader.Fail("/today", "expected a host date DDMMYYYY");
            } else {
                data->today = today->get<std::string>();
            }
        }
    }
    long long warehouse = 0;
    if (ok && Loader::Member(top, "currentWarehouse") != nullptr) {
        ok = loader.Integer(top, "", "currentWarehouse", INT16_MIN, INT16_MAX, 0, &warehouse);
        data->hasCurrentWarehouse = true;
        data->currentWarehouse = static_cast<int16_t>(warehouse);
    }
    ok = ok && loader.Each(top, "headers",
                           [&](const Value& v, const std::string& p) { return loader.Header(v, p, data); });
    ok = ok && loader.Each(top, "cards",
                           [&](const Value& v, const std::string& p) { return loader.Card(v, p, data); });
    if (!ok) *error = loader.error;
    return ok;
}

}  // namespace tarnok
