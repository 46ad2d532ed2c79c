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
// refused with the JSON path of the value and the reason.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "host_tables.h"

namespace tarnok {
namespace {

// A parsed JSON value.
struct Value {
    // Says which of the fields below holds the value. The others keep their defaults, so a reader
    // must test kind before using one.
    enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
    bool boolean = false;
    // Set for every number, integral or not. Amount reads it, and Integer uses it only to word a
    // refusal.
    double number = 0;
    bool integral = false;  // written without fraction or exponent
    // Meaningful only while integral is true. ParseNumber clears that flag when the literal does
    // not fit a long long.
    long long integer = 0;
    std::string text;  // bytes of a string
    std::vector<Value> items;
    // Pairs in the order written. ParseObject refuses a repeated key, so a lookup by name has at
    // most one match.
    std::vector<std::pair<std::string, Value>> members;
};

// Recursive-descent reader of one JSON text.
class Reader {
  public:
    explicit Reader(const std::string& text) : text_(text) {}

    // Reads one value and then requires that only white space follows it. The comma expression
    // skips that space before the end test, so "{} x" is refused at byte 3. Nothing has set error_
    // in that case, which is why a general reason is filled in here. On failure pos_ is where
    // reading stopped, and error is written only then.
    bool Parse(Value* out, std::string* error) {
        if (!ParseValue(out, 0) || (SkipSpace(), pos_ != text_.size())) {
            if (error_.empty()) error_ = "unexpected character";
            *error = "JSON text at byte " + std::to_string(pos_) + ": " + error_;
            return false;
        }
        return true;
    }

  private:
    // The outermost value has depth 0 and each object or array adds one, so a value at depth 64 is
    // read and one at depth 65 is refused. This bounds the recursion, and with it the stack used
    // by deeply nested input.
    static constexpr int kMaxDepth = 64;

    void SkipSpace() {
        // strchr also matches the terminating NUL of its set, so a NUL byte in the text needs its
        // own test or it would count as white space.
        while (pos_ < text_.size() && strchr(" \t\r\n", text_[pos_]) != nullptr && text_[pos_] != '\0')
            ++pos_;
    }
    // compare looks at no more than the bytes left in the text, so a cut-off word such as "tru" is
    // simply unequal and nothing is read past the end. Characters after the word are left for the
    // caller, which refuses "truex" when it finds the x.
    bool Literal(const char* word) {
        const size_t n = strlen(word);
        if (text_.compare(pos_, n, word) != 0) return Fail("unknown literal");
        pos_ += n;
        return true;
    }
    // Keeps the first reason given and returns false, so that callers can write return Fail(...)
    // and the outer levels only pass the false on.
    bool Fail(const char* what) {
        if (error_.empty()) error_ = what;
        return false;
    }
    // Chooses the reader from the first character after white space; whatever matches no other
    // case goes to ParseNumber, which refuses a non-number. The callers pass a freshly made Value,
    // so null and false need not reset the fields they leave alone.
    bool ParseValue(Value* out, int depth) {
        if (depth > kMaxDepth) return Fail("nested too deeply");
        SkipSpace();
        if (pos_ >= text_.size()) return Fail("unexpected end");
        const char c = text_[pos_];
        if (c == '{') return ParseObject(out, depth);
        if (c == '[') return ParseArray(out, depth);
        if (c == '"') {
            out->kind = Value::kString;
            return ParseString(&out->text);
        }
        if (c == 't') {
            out->kind = Value::kBool;
            out->boolean = true;
            return Literal("true");
        }
        if (c == 'f') {
            out->kind = Value::kBool;
            return Literal("false");
        }
        // Leaves kind at kNull. A null member therefore counts as present and is refused for its
        // type by the field readers; it does not select the default.
        if (c == 'n') return Literal("null");
        return ParseNumber(out);
    }
    // Expects pos_ on the opening brace and leaves it just past the closing one.
    bool ParseObject(Value* out, int depth) {
        out->kind = Value::kObject;
        ++pos_;
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, true;
        for (;;) {
            SkipSpace();
            std::string key;
            // After a comma the loop comes back here, so a trailing comma as in {"a":1,} is
            // refused: the closing brace is not a key.
            if (pos_ >= text_.size() || text_[pos_] != '"') return Fail("expected a key");
            if (!ParseString(&key)) return false;
            // Without this check a second value for a key would be silently ignored, because
            // Loader::Member returns the first match.
            for (const auto& member : out->members) {
                if (member.first == key) return Fail("duplicate key");
            }
            SkipSpace();
            if (pos_ >= text_.size() || text_[pos_] != ':') return Fail("expected ':'");
            ++pos_;
            Value value;
            if (!ParseValue(&value, depth + 1)) return false;
            out->members.emplace_back(key, std::move(value));
            SkipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, true;
            return Fail("expected ',' or '}'");
        }
    }
    // Works as ParseObject does, without keys. In [1,] the value after the comma starts at the
    // bracket, and ParseNumber refuses it with "expected a value".
    bool ParseArray(Value* out, int depth) {
        out->kind = Value::kArray;
        ++pos_;
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, true;
        for (;;) {
            Value value;
            if (!ParseValue(&value, depth + 1)) return false;
            out->items.push_back(std::move(value));
            SkipSpace();
            if (pos_ < text_.size() && text_[pos_] == ',') {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, true;
            return Fail("expected ',' or ']'");
        }
    }
    // A string; \uXXXX above U+00FF has no host byte and is refused.
    bool ParseString(std::string* out) {
        // Steps over the opening quote, which both callers have already seen.
        ++pos_;
        while (pos_ < text_.size()) {
            const unsigned char c = static_cast<unsigned char>(text_[pos_++]);
            if (c == '"') return true;
            if (c < 0x20) return Fail("control character in a string");
            // UTF-8 input would put several bytes where the host has one: 'ł' is C5 82 in UTF-8
            // but a single 0x92 in Mazovia. Refusing such bytes keeps one character equal to one
            // field byte, which the length limits in Text rely on.
            if (c >= 0x80) return Fail("non-ASCII byte in a string: write host bytes as \\u00XX");
            if (c != '\\') {
                out->push_back(static_cast<char>(c));
                continue;
            }
            // A backslash as the last byte leaves the loop and is reported as an unterminated
            // string.
            if (pos_ >= text_.size()) break;
            const char e = text_[pos_++];
            switch (e) {
                case '"':
                    out->push_back('"');
                    break;
                case '\\':
                    out->push_back('\\');
                    break;
                case '/':
                    out->push_back('/');
                    break;
                case 'b':
                    out->push_back('\b');
                    break;
                case 'f':
                    out->push_back('\f');
                    break;
                case 'n':
                    out->push_back('\n');
                    break;
                case 'r':
                    out->push_back('\r');
                    break;
                case 't':
                    out->push_back('\t');
                    break;
                case 'u': {
                    if (pos_ + 4 > text_.size()) return Fail("short \\u escape");
                    // The fifth byte stays zero and ends the digits for strtoul.
                    char hex[5] = {};
                    memcpy(hex, text_.data() + pos_, 4);
                    char* end = nullptr;
                    const unsigned long code = strtoul(hex, &end, 16);
                    // Conversion must have used all four characters: "00G1" stops at the G, so end
                    // is hex + 2 and the escape is refused.
                    if (end != hex + 4) return Fail("bad \\u escape");
                    if (code > 0xFF) return Fail("\\u escape above U+00FF: no host byte");
                    // Advanced only after the checks, so a refusal reports the byte where the
                    // digits start.
                    pos_ += 4;
                    out->push_back(static_cast<char>(code));
                    break;
                }
                default:
                    return Fail("bad escape");
            }
        }
        return Fail("unterminated string");
    }
    // Takes the longest run of characters that can occur in a number and lets strtod judge it. For
    // "1-2" the run is all three characters, but strtod stops after the 1, so the end test refuses
    // it.
    bool ParseNumber(Value* out) {
        const size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        bool integral = true;
        // As in SkipSpace, strchr would match a NUL byte, hence the separate test.
        while (pos_ < text_.size() && strchr("0123456789.eE+-", text_[pos_]) != nullptr &&
               text_[pos_] != '\0') {
            if (strchr(".eE", text_[pos_]) != nullptr) integral = false;
            ++pos_;
        }
        const std::string digits = text_.substr(start, pos_ - start);
        // The run is empty when the value starts with some other character, and is "-" for an
        // unquoted -inf. This is why the special amounts have to be written as strings.
        if (digits.empty() || digits == "-") return Fail("expected a value");
        char* end = nullptr;
        out->kind = Value::kNumber;
        // A literal too large for a double, such as 1e999, becomes infinity here and still passes
        // the end test. Amount refuses it later with isfinite.
        out->number = strtod(digits.c_str(), &end);
        if (end != digits.c_str() + digits.size()) return Fail("bad number");
        out->integral = integral;
        if (integral) {
            // strtoll reports overflow only through errno and does not clear it on success, so an
            // old value would otherwise make a good number look too large.
            errno = 0;
            out->integer = strtoll(digits.c_str(), &end, 10);
            if (errno != 0) out->integral = false;  // too large: no integer field takes it
        }
        return true;
    }

    // A reference, not a copy: the text must outlive the reader. ParseHostData creates the reader
    // and parses within one expression, while its own text parameter is alive.
    const std::string& text_;
    size_t pos_ = 0;
    std::string error_;
};

// Builds records from parsed values; the first refusal wins.
class Loader {
  public:
    // Empty until the first refusal. ParseHostData copies it to its caller when loading fails.
    std::string error;

    // The path grows on the way down, giving messages such as "/headers/0/lines/2/ean: expected a
    // string". Returns false for the same reason as Reader::Fail.
    bool Fail(const std::string& path, const std::string& reason) {
        if (error.empty()) error = path + ": " + reason;
        return false;
    }

    // Every key of an object must be one of the allowed ones.
    bool CheckKeys(const Value& object, const std::string& path, std::initializer_list<const char*> allowed) {
        // Checked here so that the record readers can call Member on their value without testing
        // its kind again.
        if (object.kind != Value::kObject) return Fail(path, "expected an object");
        for (const auto& member : object.members) {
            bool known = false;
            for (const char* name : allowed) known = known || member.first == name;
            if (!known) return Fail(path + "/" + member.first, "unknown key");
        }
        return true;
    }
    // Returns nullptr for an absent key. The pointer leads into the object itself, so it is valid
    // only while that parsed value lives unchanged.
    static const Value* Member(const Value& object, const char* name) {
        for (const auto& member : object.members) {
            if (member.first == name) return &member.second;
        }
        return nullptr;
    }

    // An integer member within [low, high], or the default when absent.
    bool Integer(const Value& object, const std::string& path, const char* name, long long low,
                 long long high, long long fallback, long long* out) {
        const Value* value = Member(object, name);
        *out = fallback;
        if (value == nullptr) return true;
        const std::string at = path + "/" + name;
        if (value->kind != Value::kNumber) return Fail(at, "expected an integer");
        if (!value->integral) {
            return Fail(at, std::isfinite(value->number) && value->number == std::floor(value->number)
                                ? "outside " + std::to_string(low) + ".." + std::to_string(high)
                                : "expected an integer");
        }
        // Both bounds are inclusive. Callers rely on this check when they cast the result to the
        // narrower type of the field.
        if (value->integer < low || value->integer > high) {
            return Fail(at, std::to_string(value->integer) + " is outside " + std::to_string(low) + ".." +
                                std::to_string(high));
        }
        *out = value->integer;
        return true;
    }
    // A text member of at most maxLength bytes, or "" when absent.
    bool Text(const Value& object, const std::string& path, const char* name, size_t maxLength,
              std::string* out) {
        const Value* value = Member(object, name);
        out->clear();
        if (value == nullptr) return true;
        const std::string at = path + "/" + name;
        if (value->kind != Value::kString) return Fail(at, "expected a string");
        // The field ends at its first NUL, so a NUL inside the text would cut it short for whoever
        // reads the record.
        if (value->text.find('\0') != std::string::npos) return Fail(at, "NUL inside the text");
        // maxLength does not count the closing NUL, which PutText adds; callers subtract one byte
        // for it.
        if (value->text.size() > maxLength) {
            return Fail(at, std::to_string(value->text.size()) + " characters; the field holds at most " +
                                std::to_string(maxLength));
        }
        *out = value->text;
        return true;
    }
    // The optional "fill" damage of a record of the given size.
    bool Fill(const Value& object, const std::string& path, int size, RecordFill* out) {
        const Value* value = Member(object, "fill");
        // No fill is not an error: out keeps what it held, and a negative from in the record means
        // no damage.
        if (value == nullptr) return true;
        const std::string at = path + "/fill";
        if (!CheckKeys(*value, at, {"from", "char"})) return false;
        long long from = 0;
        // Integer would quietly take its fallback 0 for an absent "from" and damage the whole
        // record, so absence is refused first.
        if (Member(*value, "from") == nullptr) return Fail(at + "/from", "missing");
        if (!Integer(*value, at, "from", 0, size - 1, 0, &from)) return false;
        std::string c;
        if (!Text(*value, at, "char", 1, &c)) return false;
        if (c.size() != 1) return Fail(at + "/char", "expected one non-NUL character");
        out->from = static_cast<int>(from);
        out->byte = static_cast<unsigned char>(c[0]);
        return true;
    }

    // Starting content of each record. Bytes that no field overwrites keep these values, including
    // those between the NUL of a short text and the next field.
    static std::vector<unsigned char> Garbage(int size) {
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = GarbageByte(i);
        return bytes;
    }
    // T sets how many bytes are written, so callers cast to the field's exact type: passing the
    // long long as it is would write 8 bytes and run over what follows. memcpy also copes with odd
    // offsets such as 509. The offset is not checked against the size.
    template <typename T>
    static void Put(std::vector<unsigned char>& bytes, int offset, T value) {
        memcpy(bytes.data() + offset, &value, sizeof(value));  // the target is little-endian
    }
    // Writes the text and one NUL, with no length check of its own. The text must already have
    // passed Text with the limit for its field.
    static void PutText(std::vector<unsigned char>& bytes, int offset, const std::string& text) {
        memcpy(bytes.data() + offset, text.data(), text.size());
        bytes[static_cast<size_t>(offset) + text.size()] = 0;
    }

    // Appends one header and then its lines. The fields are all read before any byte is placed,
    // and the || chain stops at the first refusal, so a refused field adds no record.
    bool Header(const Value& v, const std::string& path, HostData* data) {
        if (!CheckKeys(v, path, {"number", "date", "key", "fill", "lines"})) return false;
        StoredRecord record;
        record.bytes = Garbage(kHeaderSize);
        std::string number;
        std::string date;
        long long key = 0;
        // The number text ends before the date at 230; the date holds 8 characters.
        if (!Text(v, path, "number", 230 - 19 - 1, &number) || !Text(v, path, "date", 8, &date) ||
            !Integer(v, path, "key", INT32_MIN, INT32_MAX, 0, &key) ||
            !Fill(v, path, kHeaderSize, &record.fill)) {
            return false;
        }
        // With the limit 230 - 19 - 1 = 210, the longest number fills offsets 19 to 228 and its
        // NUL lands at 229, just before the date.
        PutText(record.bytes, 19, number);
        PutText(record.bytes, 230, date);
        Put(record.bytes, 1264, static_cast<int32_t>(key));
        // Must follow the field writes, because the damage replaces them from its start to the end
        // of the record.
        ApplyFill(record);
        int32_t finalKey = 0;
        // The key is read back after the damage because a program reading the delivered header
        // sees that one and asks for lines with it. With a fill of "7" from offset 19, the four
        // key bytes are all 0x37, so the lines are filed under 926365495 whatever "key" said.
        memcpy(&finalKey, record.bytes.data() + 1264, sizeof(finalKey));
        data->headers.push_back(std::move(record));
        const Value* lines = Member(v, "lines");
        if (lines == nullptr) return true;
        if (lines->kind != Value::kArray) return Fail(path + "/lines", "expected an array");
        for (size_t i = 0; i < lines->items.size(); ++i) {
            if (!Line(lines->items[i], path + "/lines/" + std::to_string(i), data)) return false;
            // Line has just appended its record, so its index is size - 1. Indices stay right when
            // the vector grows and moves its records. Headers that end up with the same key share
            // one list, in the order read.
            data->linesByKey[finalKey].push_back(data->lines.size() - 1);
        }
        return true;
    }
    // Appends to data->lines only on success; Header depends on that to find the new record's
    // index.
    bool Line(const Value& v, const std::string& path, HostData* data) {
        if (!CheckKeys(
                v, path,
                {"ean", "quantity", "amount", "lineFlags", "group", "warehouse", "flagWord", "fill"})) {
            return false;
        }
        StoredRecord record;
        record.bytes = Garbage(kLineSize);
        std::string ean;
        long long quantity = 0, lineFlags = 0, group = 0, warehouse = 0, flagWord = 0;
        double amount = 0;
        // The EAN ends before the quantity at 140.
        if (!Text(v, path, "ean", 140 - 123 - 1, &ean) ||
            !Integer(v, path, "quantity", INT32_MIN, INT32_MAX, 1000, &quantity) ||
            !Amount(v, path, &amount) || !Integer(v, path, "lineFlags", 0, 255, 0, &lineFlags) ||
            !Integer(v, path, "group", INT16_MIN, INT16_MAX, 1, &group) ||
            !Integer(v, path, "warehouse", INT16_MIN, INT16_MAX, 1, &warehouse) ||
            !Integer(v, path, "flagWord", INT16_MIN, UINT16_MAX, 1, &flagWord) ||
            !Fill(v, path, kLineSize, &record.fill)) {
            return false;
        }
        // The limit 140 - 123 - 1 = 16 puts the last character at offset 138 and the NUL at 139.
        PutText(record.bytes, 123, ean);
        Put(record.bytes, 140, static_cast<int32_t>(quantity));
        Put(record.bytes, 158, amount);
        Put(record.bytes, 200, static_cast<uint8_t>(lineFlags));
        Put(record.bytes, 214, static_cast<int16_t>(group));
        Put(record.bytes, 509, static_cast<int16_t>(warehouse));
        // The accepted range covers both the signed and the unsigned spelling of 16 bits: -1 and
        // 65535 are both stored as FFFF.
        Put(record.bytes, 511, static_cast<uint16_t>(flagWord));
        ApplyFill(record);
        data->lines.push_back(std::move(record));
        return true;
    }
    // Accepts a finite number, whole or not, or one of three exact strings, since JSON has no
    // literals for those values.
    bool Amount(const Value& v, const std::string& path, double* out) {
        const Value* value = Member(v, "amount");
        *out = 0;
        if (value == nullptr) return true;
        if (value->kind == Value::kNumber) {
            if (!std::isfinite(value->number)) return Fail(path + "/amount", "outside the range of a double");
            *out = value->number;
            return true;
        }
        if (value->kind == Value::kString) {
            // Assignment binds tighter than the comma, so the value is stored first and the method
            // then returns true.
            if (value->text == "nan") return *out = std::numeric_limits<double>::quiet_NaN(), true;
            if (value->text == "inf") return *out = std::numeric_limits<double>::infinity(), true;
            if (value->text == "-inf") return *out = -std::numeric_limits<double>::infinity(), true;
        }
        return Fail(path + "/amount", "expected a number, \"nan\", \"inf\" or \"-inf\"");
    }
    // Builds the record without its stock figure: the stocks go into a map by warehouse number,
    // and Deliver writes the current warehouse's figure, or 0 if there is none, each time the card
    // is read. A later change of warehouse therefore needs no reload.
    bool Card(const Value& v, const std::string& path, HostData* data) {
        if (!CheckKeys(v, path, {"ean", "group", "flagWord", "stock", "fill"})) return false;
        StoredRecord record;
        record.bytes = Garbage(kCardSize);
        std::string ean;
        long long group = 0, flagWord = 0;
        // The EAN ends before the stock at 175.
        if (!Text(v, path, "ean", kCardStockOffset - 123 - 1, &ean) ||
            !Integer(v, path, "group", INT16_MIN, INT16_MAX, 1, &group) ||
            !Integer(v, path, "flagWord", INT16_MIN, UINT16_MAX, 1, &flagWord) ||
            !Fill(v, path, kCardSize, &record.fill)) {
            return false;
        }
        PutText(record.bytes, 123, ean);
        Put(record.bytes, 524, static_cast<int16_t>(group));
        Put(record.bytes, 1022, static_cast<uint16_t>(flagWord));
        if (const Value* stock = Member(v, "stock")) {
            if (stock->kind != Value::kObject) return Fail(path + "/stock", "expected an object");
            for (const auto& member : stock->members) {
                const std::string at = path + "/stock/" + member.first;
                char* end = nullptr;
                const long number = strtol(member.first.c_str(), &end, 10);
                // The empty key needs its own test, since strtol returns 0 for it and leaves end
                // on the NUL. A number too large for long is clamped to the type's limit, which
                // the range test then refuses.
                if (member.first.empty() || *end != '\0' || number < INT16_MIN || number > INT16_MAX) {
                    return Fail(at, "a warehouse number is an integer -32768..32767");
                }
                if (member.second.kind != Value::kNumber || !member.second.integral ||
                    member.second.integer < INT32_MIN || member.second.integer > INT32_MAX) {
                    return Fail(at, "a stock is an integer -2147483648..2147483647");
                }
                record.stock[static_cast<int>(number)] = static_cast<int32_t>(member.second.integer);
            }
        }
        data->cards.push_back(std::move(record));  // the fill is applied at delivery, after the stock
        return true;
    }
    // Used for headers and lines. A negative from means no damage; otherwise each byte from there
    // to the end is replaced, the NULs of the texts included.
    static void ApplyFill(StoredRecord& record) {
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
        if (list->kind != Value::kArray) return Fail(std::string("/") + name, "expected an array");
        for (size_t i = 0; i < list->items.size(); ++i) {
            // The index in the path counts from 0. The first refused item ends the loop.
            if (!one(list->items[i], std::string("/") + name + "/" + std::to_string(i))) return false;
        }
        return true;
    }
};

}  // namespace

// Reads sample data from JSON text; false with "path: reason" in error.
bool ParseHostData(const std::string& text, HostData* data, std::string* error) {
    // Owns the whole parsed tree; the pointers that Member returns below lead into it.
    Value top;
    // The reader writes its message with a byte position straight to error, while the loader's
    // message with a path is copied at the end. On this early return data has not been touched.
    if (!Reader(text).Parse(&top, error)) return false;
    Loader loader;
    *data = HostData();
    bool ok = loader.CheckKeys(top, "", {"today", "currentWarehouse", "headers", "cards"});
    if (ok) {
        if (const Value* today = Loader::Member(top, "today")) {
            // A day number of 0 is taken as a refused date, so a wrong date fails the load here
            // instead of when the data is installed.
            if (today->kind != Value::kString || HostDayNumber(today->text.c_str()) == 0) {
                ok = loader.Fail("/today", "expected a host date DDMMYYYY");
            } else {
                data->today = today->text;
            }
        }
    }
    long long warehouse = 0;
    // Presence is tested first so that the flag is set only for a given number. Without the flag
    // InstallHostData leaves the current warehouse as it is.
    if (ok && Loader::Member(top, "currentWarehouse") != nullptr) {
        ok = loader.Integer(top, "", "currentWarehouse", INT16_MIN, INT16_MAX, 0, &warehouse);
        data->hasCurrentWarehouse = true;
        data->currentWarehouse = static_cast<int16_t>(warehouse);
    }
    ok = ok && loader.Each(top, "headers",
                           [&](const Value& v, const std::string& p) { return loader.Header(v, p, data); });
    ok = ok && loader.Each(top, "cards",
                           [&](const Value& v, const std::string& p) { return loader.Card(v, p, data); });
    // After a refusal data may already hold the records read before it, so callers must use it
    // only when the result is true. TarnokLoadHostData parses into a local object for this, and
    // the installed data stays as it was.
    if (!ok) *error = loader.error;
    return ok;
}

}  // namespace tarnok
