// The options dialog's template: the frame record and the control records, built as
// packed structs whose every offset is asserted, and handed to the host as bytes.
#include <array>
#include <bit>

#include "report/options_dialog.h"

namespace {

#pragma pack(push, 1)

// The 20-byte header that opens every record.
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

// A NUL-terminated text of N bytes, the NUL included.
template <size_t N>
struct Text {
    char bytes[N];
};
template <size_t N>
constexpr Text<N> MakeText(const char (&literal)[N]) {
    Text<N> text{};
    for (size_t i = 0; i < N; ++i) text.bytes[i] = literal[i];
    return text;
}

// The frame record and the control records of static texts, push buttons and the check
// box: the header, then the text.
template <size_t N>
struct TextRecord {
    RecordHeader header;  // 0
    Text<N> text;         // 20
};
static_assert(sizeof(TextRecord<1>) == 21 && offsetof(TextRecord<1>, text) == 20);

// The input record of an input field, 43 bytes.
struct InputRecord {
    uint16_t form;            // 0: 5
    uint16_t followingBytes;  // 2: 38, header and extension behind this word
    RecordHeader header;      // 4: type 5
    uint32_t zero1;           // 24
    uint32_t zero2;           // 28
    uint16_t maxLength;       // 32: characters
    uint16_t kind;            // 34
    uint16_t zero3;           // 36
    uint16_t maxLengthAgain;  // 38
    uint16_t one;             // 40: 1
    char text;                // 42: empty, a lone NUL
};
static_assert(sizeof(InputRecord) == 43);
static_assert(offsetof(InputRecord, form) == 0 && offsetof(InputRecord, followingBytes) == 2);
static_assert(offsetof(InputRecord, header) == 4 && offsetof(InputRecord, zero1) == 24);
static_assert(offsetof(InputRecord, zero2) == 28 && offsetof(InputRecord, maxLength) == 32);
static_assert(offsetof(InputRecord, kind) == 34 && offsetof(InputRecord, zero3) == 36);
static_assert(offsetof(InputRecord, maxLengthAgain) == 38 && offsetof(InputRecord, one) == 40);
static_assert(offsetof(InputRecord, text) == 42);

#pragma pack(pop)

// Record types, flags and keys that the template uses.
constexpr uint16_t kTypeFrame = 0xFFFF;
constexpr uint16_t kTypePushButton = 0;
constexpr uint16_t kTypeCheckBox = 2;
constexpr uint16_t kTypeStaticText = 3;
constexpr uint16_t kTypeInputField = 5;
constexpr uint16_t kNoId = 0xFFFF;
constexpr uint16_t kFlagDataPlace = 0x0400;        // the control edits a place of the data area
constexpr uint16_t kFlagSelectionButton = 0x0180;  // the two selection buttons
constexpr uint16_t kFlagOkButton = 0x0004;
// Function keys: 0 in the low byte, the scan code in the high byte.
constexpr uint16_t kKeyF1 = 0x3B00;
constexpr uint16_t kKeyF2 = 0x3C00;
constexpr uint16_t kKeyF3 = 0x3D00;
constexpr uint16_t kKeyF4 = 0x3E00;
constexpr uint16_t kKeyOkButton = 0x5500;  // what the host knows the OK button by (its text says F12)
// Input field kinds and their text lengths.
constexpr uint16_t kKindDate = 0x0208;
constexpr uint16_t kKindText = 0x0008;
constexpr uint16_t kInputFollowingBytes = 38;
constexpr uint16_t kDateLength = 8;
constexpr uint16_t kJbaNumberLength = 20;

// A record header; the reserved word is always 0.
constexpr RecordHeader Header(uint16_t type, uint16_t id, uint16_t flags, uint16_t key, uint16_t column,
                              uint16_t row, uint16_t width, uint16_t height) {
    return RecordHeader{type, id, flags, key, column, row, width, height, 0};
}

// An input field at a position, editing maxLength characters.
constexpr InputRecord Input(uint16_t column, uint16_t row, uint16_t width, uint16_t maxLength,
                            uint16_t kind) {
    return InputRecord{kTypeInputField,
                       kInputFollowingBytes,
                       Header(kTypeInputField, kNoId, kFlagDataPlace, 0, column, row, width, 1),
                       0,
                       0,
                       maxLength,
                       kind,
                       0,
                       maxLength,
                       1,
                       '\0'};
}
static_assert(sizeof(InputRecord) - offsetof(InputRecord, header) - sizeof(char) == kInputFollowingBytes);

// The texts. Markup: \x02 (the OK button: \x05) opens and \x01 closes an emphasised
// key name; tildes mark a hotkey letter.
constexpr char kTitle[] = "Dane dodatkowe";
constexpr char kPeriodFromLabel[] = "Okres ~O~d:";
constexpr char kPeriodToLabel[] = "Okres ~D~o:";
// "<F1> Z magazynów źr."
constexpr char kWarehouseLabel[] =
    "\x02"
    "F1\x01 Z magazyn\xA2w \xA6r.";
// "<F2> Z grup towarow."
constexpr char kGroupLabel[] =
    "\x02"
    "F2\x01 Z grup towarow.";
constexpr char kJbaLabel[] =
    "\x02"
    "F3\x01 VF JBA number:";
constexpr char kSelectionButtonText[] = " ";
constexpr char kEmptyText[] = "";
constexpr char kEanOnlyText[] =
    "\x02"
    "F4\x01 Tylko towary z kodami EAN";
constexpr char kOkText[] =
    "\x05"
    "F12\x01 OK";

#pragma pack(push, 1)

// The whole block: the 8-byte header, the frame record and the 13 control records.
struct TemplateBlock {
    uint32_t lengthAfterFirst;                                 // 0: block length minus 4
    uint16_t lengthAfterSecond;                                // 4: block length minus 8
    uint16_t controlCount;                                     // 6: control records, the frame not counted
    TextRecord<sizeof(kTitle)> frame;                          // 8
    TextRecord<sizeof(kPeriodFromLabel)> fromLabel;            // 43
    InputRecord dateFrom;                                      // 75: DateFrom, data offset 0
    TextRecord<sizeof(kPeriodToLabel)> toLabel;                // 118
    InputRecord dateTo;                                        // 150: DateTo, data offset 9
    TextRecord<sizeof(kWarehouseLabel)> warehouseLabel;        // 193
    TextRecord<sizeof(kSelectionButtonText)> warehouseButton;  // 234
    TextRecord<sizeof(kGroupLabel)> groupLabel;                // 256
    TextRecord<sizeof(kSelectionButtonText)> groupButton;      // 297
    TextRecord<sizeof(kJbaLabel)> jbaLabel;                    // 319
    InputRecord jbaNumber;                                     // 359: JbaNumber, data offset 18
    TextRecord<sizeof(kEmptyText)> spacer;                     // 402
    TextRecord<sizeof(kEanOnlyText)> eanOnly;                  // 423: EanOnly, data offset 39
    TextRecord<sizeof(kOkText)> okButton;                      // 474
};

#pragma pack(pop)

static_assert(sizeof(TemplateBlock) == kDialogTemplateSize);
static_assert(offsetof(TemplateBlock, lengthAfterFirst) == 0);
static_assert(offsetof(TemplateBlock, lengthAfterSecond) == 4);
static_assert(offsetof(TemplateBlock, controlCount) == 6);
static_assert(offsetof(TemplateBlock, frame) == 8);
static_assert(offsetof(TemplateBlock, fromLabel) == 43);
static_assert(offsetof(TemplateBlock, dateFrom) == 75);
static_assert(offsetof(TemplateBlock, toLabel) == 118);
static_assert(offsetof(TemplateBlock, dateTo) == 150);
static_assert(offsetof(TemplateBlock, warehouseLabel) == 193);
static_assert(offsetof(TemplateBlock, warehouseButton) == 234);
static_assert(offsetof(TemplateBlock, groupLabel) == 256);
static_assert(offsetof(TemplateBlock, groupButton) == 297);
static_assert(offsetof(TemplateBlock, jbaLabel) == 319);
static_assert(offsetof(TemplateBlock, jbaNumber) == 359);
static_assert(offsetof(TemplateBlock, spacer) == 402);
static_assert(offsetof(TemplateBlock, eanOnly) == 423);
static_assert(offsetof(TemplateBlock, okButton) == 474);

// Number of control records in the block.
constexpr uint16_t kControlCount = 13;

constexpr TemplateBlock kTemplate = {
    kDialogTemplateSize - 4,
    kDialogTemplateSize - 8,
    kControlCount,
    {Header(kTypeFrame, kOptionsDialogNumber, 0, 0, 0, 0, 53, 14), MakeText(kTitle)},
    {Header(kTypeStaticText, kNoId, 0, 'O', 3, 2, 9, 1), MakeText(kPeriodFromLabel)},
    Input(13, 2, 13, kDateLength, kKindDate),
    {Header(kTypeStaticText, kNoId, 0, 'D', 27, 2, 9, 1), MakeText(kPeriodToLabel)},
    Input(37, 2, 13, kDateLength, kKindDate),
    {Header(kTypeStaticText, kKeyF1, 0, 0, 3, 4, 20, 1), MakeText(kWarehouseLabel)},
    {Header(kTypePushButton, kWarehouseButtonId, kFlagSelectionButton, kKeyF1, 23, 4, 17, 1),
     MakeText(kSelectionButtonText)},
    {Header(kTypeStaticText, kKeyF2, 0, 0, 3, 5, 20, 1), MakeText(kGroupLabel)},
    {Header(kTypePushButton, kGroupButtonId, kFlagSelectionButton, kKeyF2, 23, 5, 17, 1),
     MakeText(kSelectionButtonText)},
    {Header(kTypeStaticText, kKeyF3, 0, 0, 3, 7, 20, 1), MakeText(kJbaLabel)},
    Input(27, 7, 23, kJbaNumberLength, kKindText),
    {Header(kTypeStaticText, kNoId, 0, 0, 1, 1, 1, 1), MakeText(kEmptyText)},
    {Header(kTypeCheckBox, kKeyF4, kFlagDataPlace, 0, 3, 9, 47, 1), MakeText(kEanOnlyText)},
    {Header(kTypePushButton, kOkButtonId, kFlagOkButton, kKeyOkButton, 22, 11, 8, 1), MakeText(kOkText)},
};

// The data places of the four data-bearing controls, in template order, are the first
// four fields of ReportOptions: an input field owns its length plus the NUL, the check
// box one word.
static_assert(offsetof(ReportOptions, DateFrom) == 0 && sizeof(ReportOptions::DateFrom) == kDateLength + 1);
static_assert(offsetof(ReportOptions, DateTo) == offsetof(ReportOptions, DateFrom) + kDateLength + 1);
static_assert(sizeof(ReportOptions::DateTo) == kDateLength + 1);
static_assert(offsetof(ReportOptions, JbaNumber) == offsetof(ReportOptions, DateTo) + kDateLength + 1);
static_assert(sizeof(ReportOptions::JbaNumber) == kJbaNumberLength + 1);
static_assert(offsetof(ReportOptions, EanOnly) == offsetof(ReportOptions, JbaNumber) + kJbaNumberLength + 1);
static_assert(sizeof(ReportOptions::EanOnly) == sizeof(uint16_t));

// The block as bytes, little-endian as the target stores it.
constexpr std::array<unsigned char, kDialogTemplateSize> kTemplateBytes =
    std::bit_cast<std::array<unsigned char, kDialogTemplateSize>>(kTemplate);
static_assert(kTemplateBytes[0] == (kDialogTemplateSize - 4) % 256 &&
              kTemplateBytes[4] == (kDialogTemplateSize - 8) % 256);
static_assert(kTemplateBytes[502] == '\0');

}  // namespace

// Modifiable static storage: the host is handed its address on every run.
constinit std::array<unsigned char, kDialogTemplateSize> DialogTemplate = kTemplateBytes;
