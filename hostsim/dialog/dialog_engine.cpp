// The host's dialog engine: reading a template block, reading a session script and
// drawing a dialog on the host's character-cell screen.
#include "hostsim/dialog/dialog_engine.h"

#include <bit>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "contracts/polish_letters.h"

namespace tarnok::dialog {

namespace {

// The template block as the host reads it: packed little-endian structs of this
// engine's own, copied out of the caller's bytes (which may sit at any alignment).
#pragma pack(push, 1)

// The block opens with two lengths of what follows them and the control count.
struct BlockHeader {
    uint32_t afterFirst;   // 0: bytes after this word
    uint16_t afterSecond;  // 4: bytes after this word, afterFirst - 4
    uint16_t count;        // 6: control records after the frame
};
static_assert(sizeof(BlockHeader) == 8);
static_assert(offsetof(BlockHeader, afterFirst) == 0 && offsetof(BlockHeader, afterSecond) == 4);
static_assert(offsetof(BlockHeader, count) == 6);

// Every record's header; the record's text follows it, NUL-terminated.
struct RecordHeader {
    uint16_t type;      // 0
    uint16_t id;        // 2
    uint16_t flags;     // 4
    uint16_t key;       // 6
    uint16_t column;    // 8
    uint16_t row;       // 10
    uint16_t width;     // 12
    uint16_t height;    // 14
    uint32_t reserved;  // 16: 0
};
static_assert(sizeof(RecordHeader) == 20);
static_assert(offsetof(RecordHeader, type) == 0 && offsetof(RecordHeader, id) == 2);
static_assert(offsetof(RecordHeader, flags) == 4 && offsetof(RecordHeader, key) == 6);
static_assert(offsetof(RecordHeader, column) == 8 && offsetof(RecordHeader, row) == 10);
static_assert(offsetof(RecordHeader, width) == 12 && offsetof(RecordHeader, height) == 14);
static_assert(offsetof(RecordHeader, reserved) == 16);

// An input field's record: a type word and a length word before its header, then the
// extension; the text follows.
struct InputRecord {
    uint16_t form;            // 0: the input field's type
    uint16_t followingBytes;  // 2: header and extension, 38
    RecordHeader header;      // 4: the input field's type again
    uint32_t zero1;           // 24: 0
    uint32_t zero2;           // 28: 0
    uint16_t maxLength;       // 32: characters the field takes
    uint16_t kind;            // 34: text or date
    uint16_t zero3;           // 36: 0
    uint16_t maxLengthAgain;  // 38: equal to maxLength
    uint16_t one;             // 40: 1
};
static_assert(sizeof(InputRecord) == 42);
static_assert(offsetof(InputRecord, form) == 0 && offsetof(InputRecord, followingBytes) == 2);
static_assert(offsetof(InputRecord, header) == 4 && offsetof(InputRecord, zero1) == 24);
static_assert(offsetof(InputRecord, zero2) == 28 && offsetof(InputRecord, maxLength) == 32);
static_assert(offsetof(InputRecord, kind) == 34 && offsetof(InputRecord, zero3) == 36);
static_assert(offsetof(InputRecord, maxLengthAgain) == 38 && offsetof(InputRecord, one) == 40);

#pragma pack(pop)

static_assert(std::endian::native == std::endian::little, "the block's words are read as they lie");

constexpr uint32_t kLongestBlock = 0xFFFF + sizeof(BlockHeader);  // the second length is 16-bit
constexpr uint16_t kInputFollowingBytes = sizeof(InputRecord) - offsetof(InputRecord, header);
static_assert(kInputFollowingBytes == 38);
constexpr uint16_t kInputKindText = 0x0008;
constexpr uint16_t kInputKindDate = 0x0208;
// Largest frame the host's screen holds.
constexpr uint16_t kScreenColumns = 80;
constexpr uint16_t kScreenRows = 25;
// A check box's data place.
constexpr uint32_t kCheckBoxPlaceSize = 2;

// A struct of the block at offset `at`; the caller has checked that it lies inside.
template <typename T>
T ReadAt(const unsigned char* block, uint32_t at) {
    T value;
    memcpy(&value, block + at, sizeof(value));
    return value;
}

// A refusal reason, printf-style.
std::string Describe(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Describe(const char* format, ...) {
    char text[200];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// A record header as a control.
void TakeHeader(const RecordHeader& header, Control* control) {
    control->type = header.type;
    control->id = header.id;
    control->flags = header.flags;
    control->key = header.key;
    control->column = header.column;
    control->row = header.row;
    control->width = header.width;
    control->height = header.height;
}

// Reads a NUL-terminated text at offset `at`; false when the block ends first.
bool ReadText(const unsigned char* block, uint32_t at, uint32_t end, std::string* text, uint32_t* next) {
    for (uint32_t i = at; i < end; ++i) {
        if (block[i] == 0) {
            text->assign(reinterpret_cast<const char*>(block + at), i - at);
            *next = i + 1;
            return true;
        }
    }
    return false;
}

// Reads record `number` (0 = the frame) at *at; false with the reason.
bool ReadRecord(const unsigned char* block, uint32_t end, int number, uint32_t* at, Control* control,
                std::string* reason) {
    const uint32_t start = *at;
    if (start + sizeof(uint16_t) > end) {
        *reason = Describe("record %d would start at offset %u, past the block's end %u", number, start, end);
        return false;
    }
    const auto form = ReadAt<uint16_t>(block, start);
    RecordHeader header;
    uint32_t textAt = 0;
    if (form == kTypeInputField) {
        if (start + sizeof(InputRecord) + 1 > end) {
            *reason = Describe("input record %d at offset %u runs past the block's end", number, start);
            return false;
        }
        const auto input = ReadAt<InputRecord>(block, start);
        header = input.header;
        TakeHeader(header, control);
        control->maxLength = input.maxLength;
        control->kind = input.kind;
        if (input.followingBytes != kInputFollowingBytes) {
            *reason = Describe("input record %d: length word %u, not %u", number, input.followingBytes,
                               kInputFollowingBytes);
            return false;
        }
        if (control->type != kTypeInputField) {
            *reason = Describe("input record %d: inner record type %u", number, control->type);
            return false;
        }
        if (input.zero1 != 0 || input.zero2 != 0 || input.zero3 != 0 || input.one != 1) {
            *reason = Describe("input record %d: extension words are not 0, 0, 0 and 1", number);
            return false;
        }
        if (control->maxLength == 0 || input.maxLengthAgain != control->maxLength) {
            *reason = Describe("input record %d: maximum lengths %u and %u", number, control->maxLength,
                               input.maxLengthAgain);
            return false;
        }
        if (control->kind != kInputKindText && control->kind != kInputKindDate) {
            *reason = Describe("input record %d: unknown kind 0x%04X", number, control->kind);
            return false;
        }
        textAt = start + sizeof(InputRecord);
    } else {
        if (start + sizeof(RecordHeader) > end) {
            *reason = Describe("record %d at offset %u runs past the block's end", number, start);
            return false;
        }
        header = ReadAt<RecordHeader>(block, start);
        TakeHeader(header, control);
        textAt = start + sizeof(RecordHeader);
    }
    if (header.reserved != 0) {
        *reason = Describe("record %d: reserved word is not 0", number);
        return false;
    }
    if (!ReadText(block, textAt, end, &control->text, at)) {
        *reason = Describe("record %d: text at offset %u has no NUL before the block's end", number, textAt);
        return false;
    }
    return true;
}

// Checks what a control record may be; false with the reason.
bool CheckControl(const Control& frame, const Control& control, int number, std::string* reason) {
    switch (control.type) {
        case kTypePushButton:
        case kTypeCheckBox:
        case kTypeStaticText:
        case kTypeInputField:
            break;
        default:
            *reason = Describe("record %d: unknown control type 0x%04X", number, control.type);
            return false;
    }
    if ((control.flags & kFlagDataPlace) != 0 && control.type != kTypeInputField &&
        control.type != kTypeCheckBox) {
        *reason = Describe("record %d: data place on a control of type %u, which holds no data", number,
                           control.type);
        return false;
    }
    if (control.width == 0 || control.height == 0 || control.column + control.width > frame.width ||
        control.row + control.height > frame.height) {
        *reason =
            Describe("record %d: %ux%u at column %u, row %u lies outside the %ux%u frame", number,
                     control.width, control.height, control.column, control.row, frame.width, frame.height);
        return false;
    }
    return true;
}

}  // namespace

// Reads the header, the frame record and the control records, checking each.
bool ParseTemplate(const void* blockAddress, Template* out, std::string* reason) {
    const auto* block = static_cast<const unsigned char*>(blockAddress);
    if (block == nullptr) {
        *reason = "no template";
        return false;
    }
    // The second length is checked against the first before anything past it is read.
    constexpr uint32_t kFirstLengthSize = sizeof(BlockHeader::afterFirst);
    const auto afterFirst = ReadAt<uint32_t>(block, offsetof(BlockHeader, afterFirst));
    const auto afterSecond = ReadAt<uint16_t>(block, offsetof(BlockHeader, afterSecond));
    if (afterFirst < sizeof(BlockHeader) - kFirstLengthSize ||
        afterFirst + kFirstLengthSize > kLongestBlock || afterSecond != afterFirst - kFirstLengthSize) {
        *reason = Describe("block lengths %u and %u do not agree", afterFirst, afterSecond);
        return false;
    }
    const uint32_t end = afterFirst + kFirstLengthSize;
    const uint16_t count = ReadAt<BlockHeader>(block, 0).count;
    Template result;
    uint32_t at = sizeof(BlockHeader);
    if (!ReadRecord(block, end, 0, &at, &result.frame, reason)) return false;
    if (result.frame.type != kTypeFrame) {
        *reason = Describe("first record has type 0x%04X, not the frame's", result.frame.type);
        return false;
    }
    if (result.frame.width < 3 || result.frame.height < 3 || result.frame.width > kScreenColumns ||
        result.frame.height > kScreenRows) {
        *reason =
            Describe("frame of %ux%u cells does not fit the screen", result.frame.width, result.frame.height);
        return false;
    }
    for (int number = 1; number <= count; ++number) {
        Control control;
        if (!ReadRecord(block, end, number, &at, &control, reason)) return false;
        if (!CheckControl(result.frame, control, number, reason)) return false;
        result.controls.push_back(control);
    }
    if (at != end) {
        *reason = Describe("%u control records end at offset %u, the block at %u", count, at, end);
        return false;
    }
    *out = result;
    return true;
}

// Consecutive places from the data area's first byte, in template order.
void AssignDataPlaces(Template* dialogTemplate) {
    uint32_t offset = 0;
    for (Control& control : dialogTemplate->controls) {
        if ((control.flags & kFlagDataPlace) == 0) continue;
        control.place = static_cast<int32_t>(offset);
        control.placeSize = control.type == kTypeInputField ? control.maxLength + 1u : kCheckBoxPlaceSize;
        offset += control.placeSize;
    }
}

// ---------------------------------------------------------------------------------
// Session scripts.

namespace {

// Highest warehouse and group numbers in the host's selection lists.
constexpr int32_t kLastWarehouse = 100;
constexpr int32_t kLastGroup = 450;
// Function keys F1..F10: scan codes 0x3B..0x44 in the high byte; F11 and F12 came
// later to the keyboard and have 0x57 and 0x58.
constexpr int32_t kFirstFunctionScan = 0x3B;
constexpr int32_t kFunctionKeyCount = 10;
constexpr int32_t kF11Scan = 0x57;
constexpr int32_t kLastFunctionKey = 12;

// A whole word as a number (decimal, or hex with 0x).
bool ParseNumber(const std::string& word, int32_t* value) {
    if (word.empty()) return false;
    char* end = nullptr;
    const long parsed = strtol(word.c_str(), &end, 0);
    if (*end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX) return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

// A key: F1..F12, or its 16-bit code.
bool ParseKey(const std::string& word, int32_t* code) {
    if (word.size() >= 2 && (word[0] == 'F' || word[0] == 'f')) {
        int32_t n = 0;
        if (!ParseNumber(word.substr(1), &n) || n < 1 || n > kLastFunctionKey) return false;
        const int32_t scan = n <= kFunctionKeyCount ? kFirstFunctionScan + n - 1 : kF11Scan + n - 11;
        *code = scan << 8;
        return true;
    }
    return ParseNumber(word, code) && *code >= 0 && *code <= 0xFFFF;
}

// Typed text: \xNN gives a byte, \\ a backslash.
bool Unescape(const std::string& text, std::string* out) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out->push_back(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
            out->push_back('\\');
            ++i;
        } else if (i + 3 < text.size() && text[i + 1] == 'x' && isxdigit(text[i + 2]) &&
                   isxdigit(text[i + 3])) {
            out->push_back(static_cast<char>(strtol(text.substr(i + 2, 2).c_str(), nullptr, 16)));
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// The numbers of a selection line, each within 0..last.
bool ParseSelection(std::istringstream& words, int32_t last, std::vector<int32_t>* out) {
    std::string word;
    out->clear();
    while (words >> word) {
        int32_t n = 0;
        if (!ParseNumber(word, &n) || n < 0 || n > last) return false;
        out->push_back(n);
    }
    return true;
}

// Reads one line; false with the reason.
bool ParseLine(const std::string& line, Script* script, std::string* reason) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command.empty() || command[0] == '#') return true;
    Step step;
    std::string a;
    std::string b;
    if (command == "type") {
        // "type <n> <text>": the text is everything after the one space behind the number.
        step.kind = Step::kType;
        size_t at = line.find_first_not_of(' ');
        at = line.find_first_not_of(' ', at + command.size());
        const size_t numberEnd = at == std::string::npos ? line.size() : line.find(' ', at);
        a = at == std::string::npos ? "" : line.substr(at, numberEnd - at);
        const std::string typed = numberEnd < line.size() ? line.substr(numberEnd + 1) : "";
        if (!ParseNumber(a, &step.index) || step.index < 0) return *reason = "type: bad field number", false;
        if (!Unescape(typed, &step.text)) return *reason = "type: bad escape in the text", false;
    } else if (command == "check") {
        step.kind = Step::kCheck;
        words >> a >> b;
        if (!ParseNumber(a, &step.index) || step.index < 0 || (b != "on" && b != "off")) {
            return *reason = "check: want check <n> on|off", false;
        }
        step.value = b == "on" ? 1 : 0;
    } else if (command == "key") {
        step.kind = Step::kKey;
        words >> a;
        if (!ParseKey(a, &step.index)) return *reason = "key: want F1..F12 or a code", false;
    } else if (command == "press" || command == "close") {
        step.kind = command == "press" ? Step::kPress : Step::kClose;
        words >> a;
        if (!ParseNumber(a, &step.index)) return *reason = command + ": want a number", false;
        step.value = step.index;
    } else if (command == "event") {
        step.kind = Step::kEvent;
        words >> a >> b;
        if (!ParseNumber(a, &step.index) || !ParseNumber(b, &step.value)) {
            return *reason = "event: want event <id> <code>", false;
        }
    } else if (command == "esc") {
        step.kind = Step::kEscape;
    } else if (command == "warehouses") {
        script->hasWarehouses = true;
        if (!ParseSelection(words, kLastWarehouse, &script->warehouses)) {
            return *reason = "warehouses: numbers 0..100", false;
        }
        return true;
    } else if (command == "groups") {
        script->hasGroups = true;
        if (!ParseSelection(words, kLastGroup, &script->groups))
            return *reason = "groups: numbers 0..450", false;
        return true;
    } else {
        *reason = "unknown step \"" + command + "\"";
        return false;
    }
    std::string extra;
    if (step.kind != Step::kType && words >> extra) return *reason = command + ": too many words", false;
    script->steps.push_back(step);
    return true;
}

}  // namespace

// Reads the script line by line; the first bad line refuses the whole script.
bool ParseScript(const char* text, Script* out, std::string* reason) {
    Script script;
    std::istringstream lines(text != nullptr ? text : "");
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!ParseLine(line, &script, reason)) {
            *reason = "line " + std::to_string(number) + ": " + *reason;
            return false;
        }
    }
    *out = script;
    return true;
}

// ---------------------------------------------------------------------------------
// Drawing.

namespace {

// Markup bytes of the host's texts.
constexpr char kEmphasisOpen = '\x02';
constexpr char kEmphasisOpenAlt = '\x05';
constexpr char kEmphasisClose = '\x01';
constexpr char kHotkeyMark = '~';
// Combining low line: draws the hotkey letter underlined in its own cell.
constexpr char kUnderline[] = "\xCC\xB2";

// One Mazovia byte as UTF-8; bytes the screen cannot show become '?'.
std::string MazoviaCell(unsigned char c) {
    if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
    const codepage::PolishLetter* letter = codepage::FromMazovia(c);
    return letter != nullptr ? letter->utf8 : "?";
}

// A text with its markup, as cells: emphasised runs in angle brackets, the hotkey
// letter underlined.
std::vector<std::string> TextCells(const std::string& text) {
    std::vector<std::string> cells;
    bool hotkey = false;
    for (char c : text) {
        if (c == kEmphasisOpen || c == kEmphasisOpenAlt) {
            cells.push_back("<");
        } else if (c == kEmphasisClose) {
            cells.push_back(">");
        } else if (c == kHotkeyMark) {
            hotkey = !hotkey;
        } else {
            cells.push_back(MazoviaCell(static_cast<unsigned char>(c)) + (hotkey ? kUnderline : ""));
        }
    }
    return cells;
}

// Plain data text (no markup) as cells.
std::vector<std::string> DataCells(const unsigned char* text, uint32_t size) {
    std::vector<std::string> cells;
    for (uint32_t i = 0; i < size && text[i] != 0; ++i) cells.push_back(MazoviaCell(text[i]));
    return cells;
}

// The frame's character cells, each one UTF-8 glyph.
class Screen {
  public:
    Screen(int columns, int rows)
        : columns_(columns), cells_(static_cast<size_t>(rows), std::vector<std::string>(columns, " ")) {}
    // Writes cells from (column, row), at most `width` of them.
    void Put(int column, int row, const std::vector<std::string>& cells, int width) {
        for (int i = 0; i < width && i < static_cast<int>(cells.size()); ++i) Set(column + i, row, cells[i]);
    }
    void Set(int column, int row, const std::string& cell) {
        if (row < 0 || row >= static_cast<int>(cells_.size()) || column < 0 || column >= columns_) return;
        cells_[row][column] = cell;
    }
    std::string Text() const {
        std::string text;
        for (const auto& line : cells_) {
            for (const std::string& cell : line) text += cell;
            text += '\n';
        }
        return text;
    }

  private:
    int columns_;
    std::vector<std::vector<std::string>> cells_;
};

}  // namespace

// Border and title, then every control in template order over it.
std::string DrawScreen(const Template& dialogTemplate, const unsigned char* data) {
    const Control& frame = dialogTemplate.frame;
    const int width = frame.width;
    const int height = frame.height;
    Screen screen(width, height);
    // The border, with the title centred in its top line.
    for (int column = 1; column < width - 1; ++column) {
        screen.Set(column, 0, "─");
        screen.Set(column, height - 1, "─");
    }
    for (int row = 1; row < height - 1; ++row) {
        screen.Set(0, row, "│");
        screen.Set(width - 1, row, "│");
    }
    screen.Set(0, 0, "┌");
    screen.Set(width - 1, 0, "┐");
    screen.Set(0, height - 1, "└");
    screen.Set(width - 1, height - 1, "┘");
    std::vector<std::string> title = TextCells(" " + frame.text + " ");
    const int titleWidth = std::min(static_cast<int>(title.size()), width - 2);
    screen.Put((width - titleWidth) / 2, 0, title, titleWidth);

    for (const Control& control : dialogTemplate.controls) {
        const int column = control.column;
        const int row = control.row;
        std::vector<std::string> cells;
        switch (control.type) {
            case kTypeInputField: {
                // [content   ]: the field's current data, padded to the field's width.
                cells.push_back("[");
                const std::vector<std::string> content =
                    control.place >= 0 ? DataCells(data + control.place, control.placeSize)
                                       : std::vector<std::string>();
                for (int i = 0; i < control.width - 2; ++i) {
                    cells.push_back(i < static_cast<int>(content.size()) ? content[i] : " ");
                }
                cells.push_back("]");
                break;
            }
            case kTypeCheckBox: {
                bool ticked = false;
                if (control.place >= 0) ticked = (data[control.place] | data[control.place + 1]) != 0;
                cells = {"[", ticked ? "X" : " ", "]", " "};
                for (const std::string& cell : TextCells(control.text)) cells.push_back(cell);
                break;
            }
            case kTypePushButton:
                // The button's face: its text, the rest of its width shaded.
                cells = TextCells(control.text);
                while (static_cast<int>(cells.size()) < control.width) cells.push_back("░");
                break;
            default:
                cells = TextCells(control.text);
                break;
        }
        screen.Put(column, row, cells, control.width);
    }
    return screen.Text();
}

}  // namespace tarnok::dialog
