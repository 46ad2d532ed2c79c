// The report object, the options dialog's template and HandleEvent, run against the
// simulated host's dialog engine in this process.
#include "report/options_dialog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "contracts/host_codes.h"
#include "framework/host_entries.h"
#include "hostsim/control/tarnok_control_dialog.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
using DestructorSlot = void*(__attribute__((thiscall)) *)(void*, unsigned);
using HandlerSlot = int(__attribute__((thiscall)) *)(void*, int, int);
using OpaqueSlot = void*(__attribute__((thiscall)) *)(void*);
#pragma GCC diagnostic pop

// ---------------------------------------------------------------------------------
// The template's rows, written out here and assembled here.

struct TemplateRow {
    // One record of the template. Type 5 is an input field and has a longer form with maxLength
    // and kind; every other type ends in a text. Which members count therefore depends on type,
    // and the assembling function below branches on it.
    const char* label;
    // Position in the whole block, the 8-byte header included. The frame at 8 takes eight words, a
    // zero double word and 15 bytes of text, 35 in all, so the next record is at 43. An input
    // field takes 43 bytes: 75 to 118.
    uint32_t offset;
    // Declared in the order in which the words are written to the record; all eight are 16 bits
    // wide.
    uint16_t type, id, flags, key, column, row, width, height;
    const char* text = nullptr;  // null for an input field; written with its NUL
    uint16_t maxLength = 0;      // an input field's
    uint16_t kind = 0;           // an input field's
};
PRINTS_LABEL(TemplateRow)

// clang-format off
const TemplateRow kRows[] = {
    {.label = "frame", .offset = 8, .type = 0xFFFF, .id = 20008, .flags = 0, .key = 0,
     .column = 0, .row = 0, .width = 53, .height = 14, .text = "Dane dodatkowe"},
    {.label = "From label", .offset = 43, .type = 3, .id = 0xFFFF, .flags = 0, .key = 0x004F,
     .column = 3, .row = 2, .width = 9, .height = 1, .text = "Okres ~O~d:"},
    {.label = "From field", .offset = 75, .type = 5, .id = 0xFFFF, .flags = 0x0400, .key = 0,
     .column = 13, .row = 2, .width = 13, .height = 1, .maxLength = 8, .kind = 0x0208},
    {.label = "To label", .offset = 118, .type = 3, .id = 0xFFFF, .flags = 0, .key = 0x0044,
     .column = 27, .row = 2, .width = 9, .height = 1, .text = "Okres ~D~o:"},
    {.label = "To field", .offset = 150, .type = 5, .id = 0xFFFF, .flags = 0x0400, .key = 0,
     .column = 37, .row = 2, .width = 13, .height = 1, .maxLength = 8, .kind = 0x0208},
    // "\x02F1\x01 Z magazynów źr."
    {.label = "F1 warehouses label", .offset = 193, .type = 3, .id = 0x3B00, .flags = 0, .key = 0,
     .column = 3, .row = 4, .width = 20, .height = 1,
     .text = "\x02" "F1\x01 Z magazyn\xA2" "w \xA6" "r."},
    {.label = "warehouse button", .offset = 234, .type = 0, .id = 17166, .flags = 0x0180, .key = 0x3B00,
     .column = 23, .row = 4, .width = 17, .height = 1, .text = " "},
    {.label = "F2 groups label", .offset = 256, .type = 3, .id = 0x3C00, .flags = 0, .key = 0,
     .column = 3, .row = 5, .width = 20, .height = 1, .text = "\x02" "F2\x01 Z grup towarow."},
    {.label = "group button", .offset = 297, .type = 0, .id = 17167, .flags = 0x0180, .key = 0x3C00,
     .column = 23, .row = 5, .width = 17, .height = 1, .text = " "},
    {.label = "F3 JBA number label", .offset = 319, .type = 3, .id = 0x3D00, .flags = 0, .key = 0,
     .column = 3, .row = 7, .width = 20, .height = 1, .text = "\x02" "F3\x01 VF JBA number:"},
    {.label = "JBA number field", .offset = 359, .type = 5, .id = 0xFFFF, .flags = 0x0400, .key = 0,
     .column = 27, .row = 7, .width = 23, .height = 1, .maxLength = 20, .kind = 0x0008},
    {.label = "empty text", .offset = 402, .type = 3, .id = 0xFFFF, .flags = 0, .key = 0,
     .column = 1, .row = 1, .width = 1, .height = 1, .text = ""},
    {.label = "F4 EAN only check box", .offset = 423, .type = 2, .id = 0x3E00, .flags = 0x0400, .key = 0,
     .column = 3, .row = 9, .width = 47, .height = 1, .text = "\x02" "F4\x01 Tylko towary z kodami EAN"},
    {.label = "OK button", .offset = 474, .type = 0, .id = hostcode::kOkButton, .flags = 0x0004, .key = 0x5500,
     .column = 22, .row = 11, .width = 8, .height = 1, .text = "\x05" "F12\x01 OK"},
};
// clang-format on

// Little-endian words onto the block being assembled.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    // The low half goes first, which together with Put16 gives the byte order of a little-endian
    // double word.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The block from the rows above: header, then every record in its form.
std::vector<uint8_t> AssembleTemplate() {
    std::vector<uint8_t> out;
    // The header's lengths leave out what has been read up to them: 503 bytes less the first 4 is
    // 499, and less the whole header of 8 is 495. The 13 counts the control records, so it is one
    // less than the rows, which include the frame. A row added or a text changed moves all three
    // and the offsets behind it.
    Put32(out, 499);
    Put16(out, 495);
    Put16(out, 13);
    for (const TemplateRow& r : kRows) {
        // Each record's start is checked while the block grows, so a wrong length is reported at
        // the row after it and not only as a differing byte. It is an EXPECT because gtest's
        // ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(out.size(), r.offset) << r.label;
        if (r.type == 5) {
            // An input field has two words in front of the common eight: its type, which then
            // comes a second time, and a length. 38 is the number of bytes between this pair and
            // the closing zero byte: 16 + 4 + 8 + 10.
            Put16(out, 5);
            Put16(out, 38);
        }
        for (uint16_t v : {r.type, r.id, r.flags, r.key, r.column, r.row, r.width, r.height}) Put16(out, v);
        Put32(out, 0);
        if (r.type == 5) {
            Put32(out, 0);
            Put32(out, 0);
            // The maximum length is written twice, 32 and 38 bytes into the record. The engine
            // compares the two, as a refusal case below shows, so a field's length has to be
            // changed in both places.
            for (uint16_t v : {r.maxLength, r.kind, uint16_t{0}, r.maxLength, uint16_t{1}}) Put16(out, v);
            out.push_back(0);
        } else {
            // The one byte more is the text's NUL. The empty text is therefore a single zero byte,
            // which is how its record goes from 402 to 423.
            out.insert(out.end(), r.text, r.text + strlen(r.text) + 1);
        }
    }
    return out;
}

TEST(DialogTemplate, IsTheBlockOfItsRecordRows) {
    const std::vector<uint8_t> expected = AssembleTemplate();
    ASSERT_EQ(expected.size(), 503u);
    for (size_t i = 0; i < expected.size(); ++i) {
        // Stops at the first difference, because one missing byte would shift all that follows and
        // report every later offset too.
        ASSERT_EQ(DialogTemplate[i], expected[i]) << "first difference at offset " << i;
    }
}

// ---------------------------------------------------------------------------------
// A report object on the stack, with a callback holder and the simulated host's engine.

constexpr unsigned char kMarker = 0xEE;

// Host calls are recorded as 32-bit words, so addresses are brought to that form for comparison.
// The narrowing loses nothing in the 32-bit process that these tests run in.
uint32_t Word(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }

// The dialog engine's faults, in order.
std::vector<std::string> Faults() {
    std::vector<std::string> faults;
    char text[256];
    // The engine hands out its faults by index and answers 0 past the last one, which ends the
    // loop.
    for (uint32_t i = 0; TarnokDialogFaultAt(i, text, sizeof(text)); ++i) faults.push_back(text);
    return faults;
}

// The engine's account of the last run.
TarnokDialogRun LastRun() {
    TarnokDialogRun run = {};
    EXPECT_EQ(TarnokDialogLastRun(&run), 1);
    return run;
}

// Builds the report object in raw storage for each test. A test that destroys the object itself
// has to construct it again before it ends, because TearDown destroys object_ in any case.
class OptionsDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        test::BindCoreOnce();
        TarnokReset();
        TarnokDialogReset();
        // The marker goes in before construction. Bytes that neither the constructor nor a dialog
        // run writes can then be told from bytes that were set to 0. The call log is emptied
        // earlier still, so that the constructor's own host call is the one entry a test finds in
        // it.
        memset(storage_, kMarker, sizeof(storage_));
        object_ = CExportVelmora::Construct(storage_);
    }
    void TearDown() override {
        // The holder refers to the object, so it goes first. The flag is false when a test built
        // no holder or has already destroyed it, and then there is nothing to release.
        if (holderBuilt_) HostCallbackDestroy(holder_);
        object_->Destroy();
        TarnokDialogReset();
        TarnokReset();
    }
    // Builds the callback holder as a dialog run does and asks it for the handler value.
    void* BuildHolder(void* object, void* dispatch = reinterpret_cast<void*>(&HostDialogDispatch)) {
        HostCallbackCreate(holder_, object, dispatch);
        holderBuilt_ = true;
        // The holder's first word is the address of its function table. Slot 1 takes the holder in
        // ECX and answers the handler value that HostRunDialog wants as its last argument.
        auto* table = *reinterpret_cast<void* const**>(holder_);
        return reinterpret_cast<OpaqueSlot>(table[1])(holder_);
    }
    int Run(const std::string& script, const void* dialogTemplate = DialogTemplate.data(),
            int number = kOptionsDialogNumber) {
        // The holder is built on the first run and used again by later ones in the same test.
        // Tests that need a different holder build it themselves and call HostRunDialog directly.
        if (handler_ == nullptr) handler_ = BuildHolder(object_);
        EXPECT_EQ(TarnokScriptDialog(script.c_str()), 1) << script;
        return HostRunDialog(object_, dialogTemplate, number, &object_->options_, handler_);
    }
    std::vector<unsigned char> OptionBytes() const {
        const auto* p = reinterpret_cast<const unsigned char*>(&object_->options_);
        return std::vector<unsigned char>(p, p + sizeof(ReportOptions));
    }

    // Raw bytes and not a CExportVelmora member, so that the test decides when the object is
    // constructed and destroyed and can fill the storage beforehand.
    alignas(4) unsigned char storage_[sizeof(CExportVelmora)];
    alignas(4) unsigned char holder_[8] = {};
    bool holderBuilt_ = false;
    void* handler_ = nullptr;
    CExportVelmora* object_ = nullptr;
};

TEST_F(OptionsDialog, TheEngineGivesTheFourDataPlacesInTemplateOrder) {
    ASSERT_EQ(Run(test::CloseWithOk()), kOkButtonId);
    const TarnokDialogRun run = LastRun();
    ASSERT_EQ(run.placeCount, 4u);
    // Offset, size and type of each place. A text place is one byte larger than the field's
    // maximum length, for the NUL: 8 gives 9 and 20 gives 21. Each place starts where the one
    // before ends, so the order of the records in the template fixes where the values land in
    // ReportOptions, and the four together take 41 bytes.
    const uint32_t places[4][3] = {{0, 9, 5}, {9, 9, 5}, {18, 21, 5}, {39, 2, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(run.places[i].offset, places[i][0]) << i;
        EXPECT_EQ(run.places[i].size, places[i][1]) << i;
        EXPECT_EQ(run.places[i].type, places[i][2]) << i;
    }
}

// One edit of the user's and the data place it changes.
struct EditCase {
    const char* label;
    const char* script;
    uint32_t offset;
    // Built with an explicit length, as the bytes contain NULs at which a plain literal would end.
    // Ticked is a 0 byte followed by a 1 byte. The F4 row starts from marker bytes, which are not
    // 0 and so count as ticked.
    std::string bytes;  // what the place holds afterwards; every other byte keeps the marker
};
PRINTS_LABEL(EditCase)

const EditCase kEditCases[] = {
    {.label = "a date typed into the first field",
     .script = "type 0 18122026",
     .offset = 0,
     .bytes = std::string("18122026\0", 9)},
    {.label = "a date typed into the second field",
     .script = "type 1 31122026",
     .offset = 9,
     .bytes = std::string("31122026\0", 9)},
    {.label = "a short number in the text field, the rest of its place cleared",
     .script = "type 2 77",
     .offset = 18,
     .bytes = std::string("77\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 21)},
    {.label = "a number of 23 characters is cut at the field's 20",
     .script = "type 2 ABCDEFGHIJKLMNOPQRSTUVW",
     .offset = 18,
     .bytes = std::string("ABCDEFGHIJKLMNOPQRST\0", 21)},
    {.label = "the check box ticked",
     .script = "check 0 on",
     .offset = 39,
     .bytes = std::string("\x00\x01", 2)},
    {.label = "the check box cleared",
     .script = "check 0 off",
     .offset = 39,
     .bytes = std::string("\x00\x00", 2)},
    {.label = "F4 toggles the (ticked) check box off",
     .script = "key F4",
     .offset = 39,
     .bytes = std::string("\x00\x00", 2)},
};

class DataPlaceEdit : public OptionsDialog, public ::testing::WithParamInterface<EditCase> {};

TEST_P(DataPlaceEdit, ChangesOnlyItsPlace) {
    const EditCase& c = GetParam();
    memset(&object_->options_, kMarker, sizeof(ReportOptions));
    const std::string script = std::string(c.script) + "\n" + test::CloseWithOk();
    ASSERT_EQ(Run(script), kOkButtonId);
    // Everything is expected to keep the marker except the edited place. This also shows that the
    // fields which the user did not touch are not written back when the dialog closes.
    std::vector<unsigned char> expected(sizeof(ReportOptions), kMarker);
    memcpy(expected.data() + c.offset, c.bytes.data(), c.bytes.size());
    EXPECT_EQ(OptionBytes(), expected);
    EXPECT_EQ(Faults(), std::vector<std::string>{});
}

TABLE_ROWS(Rows, DataPlaceEdit, kEditCases);

// A template with one mutation, and why the engine refuses it.
struct TemplateCase {
    // A mutation is a few bytes laid over the template at an offset, and no bytes means no change.
    // The offsets follow the record layout: 43 + 16 is the double word after the first label's
    // eight words, 474 + 8 the OK button's column. There, column 50 plus width 8 reaches 58, past
    // the frame's 53.
    const char* label;
    uint32_t offset;
    std::vector<uint8_t> bytes;
    int number;
    // A fragment to be found anywhere in the engine's refusal, not its whole wording.
    const char* reason;  // empty: the run goes ahead
};
PRINTS_LABEL(TemplateCase)

const TemplateCase kTemplateCases[] = {
    {.label = "the template as it is", .offset = 0, .bytes = {}, .number = 20008, .reason = ""},
    {.label = "first length one short",
     .offset = 0,
     .bytes = {0xF2, 0x01},
     .number = 20008,
     .reason = "lengths"},
    {.label = "second length one short",
     .offset = 4,
     .bytes = {0xEE, 0x01},
     .number = 20008,
     .reason = "lengths"},
    {.label = "one control record too few",
     .offset = 6,
     .bytes = {12},
     .number = 20008,
     .reason = "control records end at offset 474"},
    {.label = "one control record too many",
     .offset = 6,
     .bytes = {14},
     .number = 20008,
     .reason = "past the block's end"},
    {.label = "frame record of a static text's type",
     .offset = 8,
     .bytes = {3, 0},
     .number = 20008,
     .reason = "frame"},
    {.label = "unknown control type",
     .offset = 43,
     .bytes = {7, 0},
     .number = 20008,
     .reason = "unknown control type"},
    {.label = "input record's length word",
     .offset = 77,
     .bytes = {37},
     .number = 20008,
     .reason = "length word"},
    {.label = "input record's two maximum lengths differ",
     .offset = 75 + 38,
     .bytes = {9},
     .number = 20008,
     .reason = "maximum lengths"},
    {.label = "input record's last extension word",
     .offset = 75 + 40,
     .bytes = {0},
     .number = 20008,
     .reason = "extension words"},
    {.label = "reserved word not 0", .offset = 43 + 16, .bytes = {1}, .number = 20008, .reason = "reserved"},
    {.label = "data place on a static text",
     .offset = 43 + 4,
     .bytes = {0x00, 0x04},
     .number = 20008,
     .reason = "data place"},
    {.label = "last text without its NUL",
     .offset = 502,
     .bytes = {'X'},
     .number = 20008,
     .reason = "no NUL"},
    {.label = "OK button outside the frame",
     .offset = 474 + 8,
     .bytes = {50},
     .number = 20008,
     .reason = "outside"},
    {.label = "the call names another dialog",
     .offset = 0,
     .bytes = {},
     .number = 20009,
     .reason = "frame is dialog 20008"},
};

class MalformedTemplate : public OptionsDialog, public ::testing::WithParamInterface<TemplateCase> {};

TEST_P(MalformedTemplate, IsRefusedWithItsReason) {
    const TemplateCase& c = GetParam();
    // A copy of the template inside a larger zeroed buffer, then the mutation.
    std::vector<uint8_t> block(1024, 0);
    // The template is copied because the original must stay as it is for the other tests. The rows
    // behind it are zeros in the same buffer, so an engine that counts 14 control records and
    // looks past byte 503 is still reading memory of this test.
    memcpy(block.data(), DialogTemplate.data(), kDialogTemplateSize);
    std::copy(c.bytes.begin(), c.bytes.end(), block.begin() + c.offset);
    memset(&object_->options_, kMarker, sizeof(ReportOptions));
    TarnokReset();
    // The script would clear the check box. If a refused dialog ran all the same, its two bytes
    // would lose the marker and the comparison of the options below would fail.
    const int result = Run("check 0 off\n" + test::CloseWithOk(), block.data(), c.number);
    const TarnokDialogRun run = LastRun();
    if (*c.reason == '\0') {
        EXPECT_EQ(result, kOkButtonId);
        EXPECT_EQ(run.shown, 1);
        return;
    }
    EXPECT_EQ(result, kTarnokDialogRefused);
    EXPECT_EQ(run.shown, 0);
    EXPECT_NE(std::string(run.refusal).find(c.reason), std::string::npos) << run.refusal;
    EXPECT_EQ(OptionBytes(), std::vector<unsigned char>(sizeof(ReportOptions), kMarker));
    // The engine opens a dialog through this entry, so no call of it means that the refusal came
    // before anything was opened.
    EXPECT_EQ(test::CallsOf(host::kWDialogBaseOp20958).size(), 0u);
}

TABLE_ROWS(Rows, MalformedTemplate, kTemplateCases);

// A run with an object or a handler value that is not what the host handed out.
enum ForeignSetup {
    kGarbageHandler,
    kHolderDestroyed,
    kOtherObjectsHolder,
    kUnbuiltObject,
    kForeignDispatch
};
// Each setup spoils one thing about the object, the holder or the dispatch routine, and the reason
// is the fragment that the refusal must contain.
struct ForeignCase {
    const char* label;
    ForeignSetup setup;
    const char* reason;
};
PRINTS_LABEL(ForeignCase)

const ForeignCase kForeignCases[] = {
    {.label = "a handler value that no holder gave",
     .setup = kGarbageHandler,
     .reason = "not a live callback holder"},
    {.label = "the holder destroyed before the run",
     .setup = kHolderDestroyed,
     .reason = "not a live callback holder"},
    {.label = "the handler of another object's holder",
     .setup = kOtherObjectsHolder,
     .reason = "another object"},
    {.label = "an object that was never constructed",
     .setup = kUnbuiltObject,
     .reason = "not a live WDialogBase"},
    {.label = "a holder given another routine than HostDialogDispatch",
     .setup = kForeignDispatch,
     .reason = "HostDialogDispatch"},
};

class ForeignRun : public OptionsDialog, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignRun, IsRefused) {
    const ForeignCase& c = GetParam();
    TarnokDialogReset();
    // Zeroed and not constructed, so it has the right size but the host has not been told about
    // it.
    alignas(4) unsigned char other[sizeof(CExportVelmora)] = {};
    void* object = object_;
    void* handler = nullptr;
    switch (c.setup) {
        case kGarbageHandler:
            // A readable address in this process, but not a value that a holder has given out.
            handler = storage_;
            break;
        case kHolderDestroyed:
            handler = BuildHolder(object_);
            HostCallbackDestroy(holder_);
            // Cleared so that neither the end of this test nor TearDown destroys the holder a
            // second time.
            holderBuilt_ = false;
            break;
        case kOtherObjectsHolder:
            // The holder is in order but belongs to other, while the dialog is run for object_.
            handler = BuildHolder(other);
            break;
        case kUnbuiltObject:
            // Here the holder and the run name the same object, so the two agree and what remains
            // is that the object was not constructed.
            object = other;
            handler = BuildHolder(other);
            break;
        case kForeignDispatch:
            // HostRefresh is a host routine like HostDialogDispatch, so the engine has to compare
            // the address and not merely find one.
            handler = BuildHolder(object_, reinterpret_cast<void*>(&HostRefresh));
            break;
    }
    TarnokReset();
    ASSERT_EQ(TarnokScriptDialog(test::CloseWithOk().c_str()), 1);
    // Called directly, since Run would always pass object_ and build its own holder where none is
    // stored in handler_.
    const int result =
        HostRunDialog(object, DialogTemplate.data(), kOptionsDialogNumber, &object_->options_, handler);
    EXPECT_EQ(result, kTarnokDialogRefused);
    EXPECT_NE(std::string(LastRun().refusal).find(c.reason), std::string::npos) << LastRun().refusal;
    EXPECT_EQ(test::CallsOf(host::kWDialogBaseOp20958).size(), 0u);
    // Destroyed here because the holder may refer to other, which ends with this function, whereas
    // TearDown runs only afterwards.
    if (holderBuilt_) HostCallbackDestroy(holder_);
    holderBuilt_ = false;
}

TABLE_ROWS(Rows, ForeignRun, kForeignCases);

// ---------------------------------------------------------------------------------
// HandleEvent.

// One event the handler is sent, what it answers and which selection lists it opens.
constexpr int kNotCalled = -1;
struct EventCase {
    const char* label;
    // Passed with all 32 bits, of which the handler looks at the low 16: 0x7FFF430E is 0x430E, the
    // warehouse button's 17166. 0x430E0000 has 0 there and is ignored.
    uint32_t id;
    // The low 16 bits count as a signed number, so 65534 is -2 and is taken, while 65535 is -1 and
    // 0x10002 is 2, which are not. Codes 0 and -2 are taken from the OK button as well as from the
    // two selection buttons; code 1 only from the selection buttons.
    uint32_t code;
    // -2 when the handler has dealt with the event, 0 when it leaves it alone. In the session test
    // below, the OK press that ends the dialog is one that got 0.
    int result;
    int warehousesOpen;  // open flag to HostSelectWarehouses, or kNotCalled
    int groupsOpen;
};
PRINTS_LABEL(EventCase)

const EventCase kEventCases[] = {
    {.label = "warehouse button, code 1",
     .id = 17166,
     .code = 1,
     .result = -2,
     .warehousesOpen = 1,
     .groupsOpen = 0},
    {.label = "warehouse button, code 0",
     .id = 17166,
     .code = 0,
     .result = -2,
     .warehousesOpen = 1,
     .groupsOpen = 0},
    {.label = "warehouse button, code -2",
     .id = 17166,
     .code = 0xFFFFFFFE,
     .result = -2,
     .warehousesOpen = 1,
     .groupsOpen = 0},
    {.label = "warehouse button, code 65534 counts as -2",
     .id = 17166,
     .code = 65534,
     .result = -2,
     .warehousesOpen = 1,
     .groupsOpen = 0},
    {.label = "group button, code 1",
     .id = 17167,
     .code = 1,
     .result = -2,
     .warehousesOpen = 0,
     .groupsOpen = 1},
    {.label = "group button, code 0",
     .id = 17167,
     .code = 0,
     .result = -2,
     .warehousesOpen = 0,
     .groupsOpen = 1},
    {.label = "group button, code -2",
     .id = 17167,
     .code = 0xFFFFFFFE,
     .result = -2,
     .warehousesOpen = 0,
     .groupsOpen = 1},
    {.label = "OK button, code 1",
     .id = hostcode::kOkButton,
     .code = 1,
     .result = 0,
     .warehousesOpen = kNotCalled,
     .groupsOpen = kNotCalled},
    {.label = "OK button, code 0",
     .id = hostcode::kOkButton,
     .code = 0,
     .result = -2,
     .warehousesOpen = 0,
     .groupsOpen = 0},
    {.label = "OK button, code 65534",
     .id = hostcode::kOkButton,
     .code = 65534,
     .result = -2,
     .warehousesOpen = 0,
     .groupsOpen = 0},
    {.label = "no control (0xFFFF), code 0",
     .id = 0xFFFF,
     .code = 0,
     .result = -2,
     .warehousesOpen = 0,
     .groupsOpen = 0},
    {.label = "no control (0xFFFF), code 1",
     .id = 0xFFFF,
     .code = 1,
     .result = 0,
     .warehousesOpen = kNotCalled,
     .groupsOpen = kNotCalled},
    {.label = "warehouse button, code 2",
     .id = 17166,
     .code = 2,
     .result = 0,
     .warehousesOpen = kNotCalled,
     .groupsOpen = kNotCalled},
    {.label = "group button, code 65535 (-1)",
     .id = 17167,
     .code = 65535,
     .result = 0,
     .warehousesOpen = kNotCalled,
     .groupsOpen = kNotCalled},
    {.label = "group button, code 65538 (low bits 2)",
     .id = 17167,
     .code = 0x10002,
     .result = 0,
     .warehousesOpen = kNotCalled,
     .groupsOpen = kNotCalled},
    {.label = "junk upper bits on the warehouse button's id",
     .id = 0x7FFF430E,
     .code = 1,
     .result = -2,
     .warehousesOpen = 1,
     .groupsOpen = 0},
    {.label = "junk upper bits on the group button's id and the code",
     .id = 0xABCD430F,
     .code = 0x12340001,
     .result = -2,
     .warehousesOpen = 0,
     .groupsOpen = 1},
    {.label = "an id whose upper bits alone name the warehouse button",
     .id = 0x430E0000,
     .code = 1,
     .result = 0,
     .warehousesOpen = kNotCalled,
     .groupsOpen = kNotCalled},
    {.label = "no control, code 0x10000 counts as 0",
     .id = 0xFFFF,
     .code = 0x10000,
     .result = -2,
     .warehousesOpen = 0,
     .groupsOpen = 0},
    {.label = "warehouse button, code 0xFFFF0001 counts as 1",
     .id = 17166,
     .code = 0xFFFF0001,
     .result = -2,
     .warehousesOpen = 1,
     .groupsOpen = 0},
    {.label = "group button, code 0x7FFFFFFE counts as -2",
     .id = 17167,
     .code = 0x7FFFFFFE,
     .result = -2,
     .warehousesOpen = 0,
     .groupsOpen = 1},
    {.label = "the OK button's id with upper bits set, code 1",
     .id = 0x12345001,
     .code = 1,
     .result = 0,
     .warehousesOpen = kNotCalled,
     .groupsOpen = kNotCalled},
    {.label = "the group button's id with upper bits set, code 0x20000",
     .id = 0x0001430F,
     .code = 0x00020000,
     .result = -2,
     .warehousesOpen = 0,
     .groupsOpen = 1},
};

class HandleEvent : public OptionsDialog, public ::testing::WithParamInterface<EventCase> {};

TEST_P(HandleEvent, FollowsItsDecisionTable) {
    const EventCase& c = GetParam();
    // Taken from the object's table and called as thiscall, the way the host reaches it, so that a
    // wrong slot or calling convention shows up here.
    const auto handler = reinterpret_cast<HandlerSlot>(object_->vtable_[1]);
    const uint32_t warehouses = Word(&object_->options_) + offsetof(ReportOptions, WarehouseSelected);
    const uint32_t groups = Word(&object_->options_) + offsetof(ReportOptions, GroupSelected);
    // Drops the constructor's call from the log, so that the calls counted below are the handler's
    // alone.
    TarnokReset();
    EXPECT_EQ(handler(object_, static_cast<int>(c.id), static_cast<int>(c.code)), c.result);
    const std::vector<TarnokCall> calls = test::Calls();
    // An event that is left alone must not reach the host at all, not even for a refresh.
    if (c.warehousesOpen == kNotCalled) {
        EXPECT_EQ(calls.size(), 0u);
        return;
    }
    // An event that is taken makes the same three calls whichever control sent it: both selection
    // services, then a refresh. Only the open flag differs, and it is 1 for the service whose
    // button was pressed, so OK with code 0 calls both with 0.
    ASSERT_EQ(calls.size(), 3u);
    // The ordinal comes first and the arguments after it. The two services take theirs in a
    // different order: the open flag is the fourth argument for warehouses and the third for
    // groups. The shorter rows end in zeros that are not compared.
    const uint32_t wanted[3][9] = {
        {host::kHostSelectWarehouses, 17166, 0, warehouses, static_cast<uint32_t>(c.warehousesOpen), 0, 0, 0,
         0},
        {host::kHostSelectGroups, groups, 17167, static_cast<uint32_t>(c.groupsOpen)},
        {host::kHostRefresh, 0, 0x8000, 1},
    };
    const uint32_t argc[3] = {8, 3, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(calls[i].ordinal, wanted[i][0]) << "call " << i;
        // An ASSERT, because the loop below reads as many recorded arguments as are expected here.
        ASSERT_EQ(calls[i].argc, argc[i]) << "call " << i;
        for (uint32_t a = 0; a < argc[i]; ++a) {
            EXPECT_EQ(calls[i].args[a], wanted[i][a + 1]) << "call " << i << ", argument " << a;
        }
    }
}

TABLE_ROWS(Rows, HandleEvent, kEventCases);

// ---------------------------------------------------------------------------------
// Construction, destruction and the virtual table.

TEST_F(OptionsDialog, ConstructionRunsTheHostConstructorThenInstallsTheOwnTableAndLeavesTheRecord) {
    // SetUp filled the storage with the marker and constructed the object in it.
    const std::vector<TarnokCall> calls = test::Calls();
    // The log was emptied in SetUp just before the construction, so one entry means that building
    // the object takes a single host call.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ordinal, host::kWDialogBaseConstruct);
    EXPECT_EQ(calls[0].ecx, Word(storage_));
    EXPECT_EQ(static_cast<void*>(object_), static_cast<void*>(storage_));
    // The object must end up with its own table, or the host's events would not reach HandleEvent.
    EXPECT_EQ(object_->vtable_, kCExportVelmoraVtable);
    EXPECT_NE(object_->hostWord_, 0xEEEEEEEEu);  // the host's constructor wrote its word
    EXPECT_EQ(OptionBytes(), std::vector<unsigned char>(sizeof(ReportOptions), kMarker));

    // Emptied so that the next entry can only come from the destruction.
    TarnokReset();
    object_->Destroy();
    ASSERT_EQ(test::Calls().size(), 1u);
    EXPECT_EQ(test::Calls()[0].ordinal, host::kWDialogBaseDestruct);
    EXPECT_EQ(test::Calls()[0].ecx, Word(storage_));
    EXPECT_EQ(Faults(), std::vector<std::string>{});
    // A second destruction of the same object is the host's to notice.
    object_->Destroy();
    // The second destruction is not stopped by the object itself. It reaches the host, which
    // records it as a fault instead of failing the call.
    ASSERT_EQ(Faults().size(), 1u);
    EXPECT_NE(Faults()[0].find("not a live WDialogBase"), std::string::npos);
    // TearDown destroys object_, so a live object is put back in the same storage.
    object_ = CExportVelmora::Construct(storage_);
}

// Calls a slot as the host does, object in ECX and two stack words (a first), and
// tells how many bytes of them the callee removed.
uint32_t CallSlotMeasured(const void* slot, void* object, uint32_t a, uint32_t b, uint32_t* result) {
    uint32_t eax = 0;
    uint32_t left = 0;
    // ESP is kept in ESI, which a called function has to preserve. Pushing b first leaves a on top
    // as the first argument. After the call, ESI less ESP is what is still on the stack, and
    // restoring ESP from ESI evens it out whatever the callee did. The operands are kept in
    // registers, so the pushes do not move them.
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"  // esi survives the call
        "pushl %[b]\n\t"
        "pushl %[a]\n\t"
        "movl %[object], %%ecx\n\t"
        "call *%[slot]\n\t"
        "movl %%esi, %%edx\n\t"
        "subl %%esp, %%edx\n\t"  // bytes the callee left on the stack
        "movl %%esi, %%esp\n\t"
        : "=a"(eax), "=d"(left)
        : [slot] "r"(slot), [object] "r"(object), [a] "r"(a), [b] "r"(b)
        : "ecx", "esi", "memory", "cc");
    *result = eax;
    // Two words were pushed. A destructor that takes one argument leaves 4 bytes, so 8 - 4 = 4
    // were removed; HandleEvent takes both and leaves 0, which gives 8.
    return 8 - left;
}

// A call of one of the object's own slots as the host makes it.
struct SlotCase {
    // Both words are pushed for every slot, but the destructor uses only a. What it leaves on the
    // stack shows that it removes its own argument and no more.
    const char* label;
    int slot;
    uint32_t a;
    uint32_t b;
    uint32_t removed;
    // The address cannot be written into a constant table, so 1 stands for it and is replaced when
    // the result is compared.
    int32_t result;    // 1: the object's address
    uint32_t ordinal;  // the only host call the slot makes
};
PRINTS_LABEL(SlotCase)

const SlotCase kSlotCases[] = {
    {.label = "destructor, storage kept",
     .slot = 0,
     .a = 0,
     .b = 0,
     .removed = 4,
     .result = 1,
     .ordinal = host::kWDialogBaseDestruct},
    {.label = "destructor asked to free the storage: it stays (the object lives on a stack)",
     .slot = 0,
     .a = 1,
     .b = 0,
     .removed = 4,
     .result = 1,
     .ordinal = host::kWDialogBaseDestruct},
    {.label = "HandleEvent on an event it ignores",
     .slot = 1,
     .a = hostcode::kOkButton,
     .b = 1,
     .removed = 8,
     .result = 0,
     .ordinal = 0},
    {.label = "HandleEvent on the warehouse button",
     .slot = 1,
     .a = 17166,
     .b = 1,
     .removed = 8,
     .result = -2,
     .ordinal = host::kHostSelectWarehouses},
};

class OwnSlot : public OptionsDialog, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(OwnSlot, IsThiscallRemovesItsArgumentsAndTheDestructorNeverFrees) {
    const SlotCase& c = GetParam();
    TarnokReset();
    uint32_t result = 0;
    EXPECT_EQ(CallSlotMeasured(object_->vtable_[c.slot], object_, c.a, c.b, &result), c.removed);
    // The result arrives as the raw EAX word, so HandleEvent's -2 has to be compared as
    // 0xFFFFFFFE.
    EXPECT_EQ(result, c.result == 1 ? Word(object_) : static_cast<uint32_t>(c.result));
    const std::vector<TarnokCall> calls = test::Calls();
    // Ordinal 0 in a row means that no host call is expected. Otherwise the first recorded call is
    // compared with the row.
    if (c.ordinal == 0) {
        EXPECT_EQ(calls.size(), 0u);
    } else {
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].ordinal, c.ordinal);
        if (c.slot == 0) {
            // One call and no other, also when the argument asks for the storage to be freed: the
            // host's destructor runs and no release follows it.
            EXPECT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].ecx, Word(object_));
            // The storage is still the object's to build again in place.
            object_ = CExportVelmora::Construct(storage_);
        } else {
            // The third argument of the warehouse service is the address of the selection array
            // inside the object, so the slot must have worked with the object that was passed in
            // ECX.
            EXPECT_EQ(calls[0].args[2],
                      Word(&object_->options_) + offsetof(ReportOptions, WarehouseSelected));
        }
    }
    EXPECT_EQ(Faults(), std::vector<std::string>{});
}

TABLE_ROWS(Rows, OwnSlot, kSlotCases);

// Session scripts that the engine refuses leave the previous one in force.
TEST_F(OptionsDialog, MalformedSessionScriptsAreRefused) {
    // This script is accepted and stays loaded. The value 4242 is what tells it from any other
    // outcome at the end.
    ASSERT_EQ(TarnokScriptDialog("close 4242"), 1);
    // Each script has one mistake, such as an unknown command, a number just outside a range (101,
    // 451, -1), an unknown key, a bad escape or a wrong number of words.
    const char* const scripts[] = {
        "dance 1",    "warehouses 0 101", "groups 451", "groups -1",   "key F13",   "check 0 maybe",
        "type x abc", "type 0 \\xZZ",     "press",      "event 17166", "close 1 2",
    };
    for (const char* script : scripts) EXPECT_EQ(TarnokScriptDialog(script), 0) << script;
    // Built here because Run would load a script of its own, and the question is which one is
    // still in force.
    handler_ = BuildHolder(object_);
    EXPECT_EQ(
        HostRunDialog(object_, DialogTemplate.data(), kOptionsDialogNumber, &object_->options_, handler_),
        4242);
}

TEST_F(OptionsDialog, InheritedSlotsAreTheVslotEntriesCallThunksAndReachTheHostWithTheObject) {
    std::vector<const host::EntryInfo*> inherited;
    for (const host::EntryInfo& entry : host::kEntries) {
        // The entries are collected in the order of the host's table, and their position alone
        // decides the slot they are compared with. Reordering the kVslot entries would therefore
        // make this test fail.
        if (entry.convention == host::Convention::kVslot) inherited.push_back(&entry);
    }
    // The 2 are the object's own slots, the destructor at 0 and HandleEvent at 1. The inherited
    // ones begin at slot 2 and have to fill the rest of the table without a gap.
    ASSERT_EQ(inherited.size() + 2, static_cast<size_t>(kVirtualSlotCount));
    for (size_t k = 0; k < inherited.size(); ++k) {
        const int slot = static_cast<int>(k) + 2;
        EXPECT_EQ(kCExportVelmoraVtable[slot], inherited[k]->callThunk) << "slot " << slot;
        TarnokReset();
        // The call goes through the slot as the host would make it. The simulated host answers
        // with the object it was given, which shows that the thunk passes ECX on.
        EXPECT_EQ(reinterpret_cast<OpaqueSlot>(object_->vtable_[slot])(object_), static_cast<void*>(object_));
        const std::vector<TarnokCall> calls = test::Calls();
        ASSERT_EQ(calls.size(), 1u) << "slot " << slot;
        EXPECT_EQ(calls[0].ordinal, inherited[k]->ordinal) << "slot " << slot;
        EXPECT_EQ(calls[0].ecx, Word(object_)) << "slot " << slot;
    }
}

// ---------------------------------------------------------------------------------
// A whole session in the engine.

TEST_F(OptionsDialog, SessionEventsReachHandleEventThroughTheObjectsTableAndFillTheSelections) {
    const std::string ok = std::to_string(hostcode::kOkButton);
    // F1 and F2 press the two selection buttons. OK with code 0 is sent in between to show that it
    // does not close the dialog. F3 gives no event in the list below, and the final close is not
    // reached: the result would be 9999 if pressing OK had not ended the session.
    const int result = Run("warehouses 0 7 100\ngroups 3 450\nkey F1\nkey F2\nevent " + ok +
                           " 0\nkey F3\npress " + ok + "\nclose 9999\n");
    EXPECT_EQ(result, kOkButtonId);
    const TarnokDialogRun run = LastRun();
    struct SeenEvent {
        const char* label;
        int32_t id, code, result;
    };
    const SeenEvent events[] = {
        {.label = "F1: the warehouse button", .id = 17166, .code = 1, .result = -2},
        {.label = "F2: the group button", .id = 17167, .code = 1, .result = -2},
        {.label = "OK with code 0: not taken", .id = hostcode::kOkButton, .code = 0, .result = -2},
        {.label = "OK pressed", .id = hostcode::kOkButton, .code = 1, .result = 0},
    };
    // Checked first, because the loop relies on the recorded events lining up one by one with this
    // list.
    ASSERT_EQ(run.eventCount, std::size(events));
    for (size_t i = 0; i < std::size(events); ++i) {
        EXPECT_EQ(run.events[i].id, events[i].id) << events[i].label;
        EXPECT_EQ(run.events[i].code, events[i].code) << events[i].label;
        EXPECT_EQ(run.events[i].result, events[i].result) << events[i].label;
    }
    // Only the warehouse service's own button opened it, and likewise the groups'.
    const std::vector<TarnokCall> warehouseCalls = test::CallsOf(host::kHostSelectWarehouses);
    const std::vector<TarnokCall> groupCalls = test::CallsOf(host::kHostSelectGroups);
    // Three of the four events are taken, and each calls both services. The fourth, the real OK
    // press, is left alone and adds no call.
    ASSERT_EQ(warehouseCalls.size(), 3u);
    ASSERT_EQ(groupCalls.size(), 3u);
    const uint32_t warehouseOpen[3] = {1, 0, 0};
    const uint32_t groupOpen[3] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(warehouseCalls[i].args[3], warehouseOpen[i]) << i;
        EXPECT_EQ(groupCalls[i].args[2], groupOpen[i]) << i;
    }
    // The selections: scripted entries nonzero, every other 0, nothing past the arrays.
    const ReportOptions& options = object_->options_;
    // The storage was full of marker bytes, which are not 0. An entry that was not chosen is
    // therefore 0 only because the service wrote it, and the whole array is covered, from 0 to the
    // last number.
    for (int n = 0; n <= kLastWarehouseNumber; ++n) {
        const bool chosen = n == 0 || n == 7 || n == 100;
        EXPECT_EQ(options.WarehouseSelected[n] != 0, chosen) << "warehouse " << n;
    }
    for (int n = 0; n <= kLastGroupNumber; ++n) {
        EXPECT_EQ(options.GroupSelected[n] != 0, n == 3 || n == 450) << "group " << n;
    }
    // The first 41 bytes are the four data places, which this session does not edit. The arrays
    // follow with two bytes an entry, 41 + (101 + 451) * 2 = 1145, and the 8 bytes after them must
    // still hold the marker. Writing one entry too many would damage those.
    const std::vector<unsigned char> bytes = OptionBytes();
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 41),
              std::vector<unsigned char>(41, kMarker));
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 1145, bytes.end()),
              std::vector<unsigned char>(8, kMarker));
    // The engine opened the dialog through the object's slot 2, with the object in ECX.
    const std::vector<TarnokCall> opening = test::CallsOf(host::kWDialogBaseOp20958);
    ASSERT_EQ(opening.size(), 1u);
    EXPECT_EQ(opening[0].ecx, Word(object_));
    // No call of the dispatch routine is recorded, although its address was given to the holder.
    // The events arrive through the object's table instead.
    EXPECT_EQ(test::CallsOf(host::kHostDialogDispatch).size(), 0u);
    EXPECT_EQ(Faults(), std::vector<std::string>{});
}

TEST_F(OptionsDialog, TheDialogIsDrawnAsTheHostsScreen) {
    // Zeroed so that the fields start empty and the check box unticked; with the marker in place,
    // the screen would show its bytes.
    memset(&object_->options_, 0, sizeof(ReportOptions));
    // The backslashes are doubled so that the escapes reach the script as text and are decoded
    // there, not by the C++ compiler.
    ASSERT_EQ(Run("type 0 01122026\n"
                  "type 1 31122026\n"
                  "type 2 \\x9C\\xA2d\\xA6 77\n"  // "Łódź 77" in Mazovia
                  "check 0 on\n" +
                  test::CloseWithOk()),
              kOkButtonId);
    // The picture follows the template's numbers: 53 columns and 14 rows with the border, and the
    // controls at their own column and row, counted from 0. A field's width includes its brackets,
    // so 13 leaves 11 characters inside and 23 leaves 21.
    const char* const expected =
        "┌───────────────── Dane dodatkowe ──────────────────┐\n"
        "│                                                   │\n"
        "│  Okres O̲d: [01122026   ] Okres D̲o: [31122026   ]  │\n"
        "│                                                   │\n"
        "│  <F1> Z magazynów źr. ░░░░░░░░░░░░░░░░            │\n"
        "│  <F2> Z grup towarow. ░░░░░░░░░░░░░░░░            │\n"
        "│                                                   │\n"
        "│  <F3> VF JBA number:     [Łódź 77              ]  │\n"
        "│                                                   │\n"
        "│  [X] <F4> Tylko towary z kodami EAN               │\n"
        "│                                                   │\n"
        "│                     <F12> OK                      │\n"
        "│                                                   │\n"
        "└───────────────────────────────────────────────────┘\n";
    char screen[8192];
    const uint32_t length = TarnokDialogScreen(screen, sizeof(screen));
    // A length below the buffer's size means that the whole picture and its NUL fitted, so the
    // comparison is not made with a text that was cut off.
    ASSERT_LT(length, sizeof(screen));
    EXPECT_EQ(std::string(screen), std::string(expected));
}

}  // namespace
