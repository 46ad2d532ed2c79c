// The report object, the options dialog's template and HandleEvent, run against the
// simulated host's dialog engine in this process.
#include "report/options_dialog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/host_entries.h"
#include "hostsim/control/tarnok_control_dialog.h"
#include "test_support.h"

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
    // Where the record must begin in the block. The assembler checks it against the bytes written
    // so far, so the rows have to stay in block order.
    uint32_t offset;
    // Type 0xFFFF marks the frame, 0 a button, 2 a check box, 3 a static text and 5 an input
    // field. Id 0xFFFF means no id, and flag 0x0400 gives the control a place in the options
    // record.
    uint16_t type, id, flags, key, column, row, width, height;
    const char* text;  // null for an input field
    size_t textSize;   // with the NUL
    // The maximum length excludes the NUL: an input of 8 characters takes 9 bytes in the options
    // record.
    uint16_t maxLength, kind;
};
// Both macros fill the last four fields of a row. The argument must be a string literal, because
// sizeof of a pointer would give the pointer's size and not the text's.
#define ROW_TEXT(s) s, sizeof(s), 0, 0
#define ROW_INPUT(length, kind) nullptr, 0, length, kind

// A text record takes 20 bytes plus its text: the frame starts at 8 and its title takes 15, so the
// next record starts at 43. An input record takes 43 bytes, from 75 to 118. Literals are split
// after an escape such as \x02 because the F that follows is a hex digit.
const TemplateRow kRows[] = {
    {8, 0xFFFF, 20008, 0, 0, 0, 0, 53, 14, ROW_TEXT("Dane dodatkowe")},
    {43, 3, 0xFFFF, 0, 0x004F, 3, 2, 9, 1, ROW_TEXT("Okres ~O~d:")},
    {75, 5, 0xFFFF, 0x0400, 0, 13, 2, 13, 1, ROW_INPUT(8, 0x0208)},
    {118, 3, 0xFFFF, 0, 0x0044, 27, 2, 9, 1, ROW_TEXT("Okres ~D~o:")},
    {150, 5, 0xFFFF, 0x0400, 0, 37, 2, 13, 1, ROW_INPUT(8, 0x0208)},
    // "\x02F1\x01 Z magazynów źr."
    {193, 3, 0x3B00, 0, 0, 3, 4, 20, 1,
     ROW_TEXT("\x02"
              "F1\x01 Z magazyn\xA2"
              "w \xA6"
              "r.")},
    {234, 0, 17166, 0x0180, 0x3B00, 23, 4, 17, 1, ROW_TEXT(" ")},
    {256, 3, 0x3C00, 0, 0, 3, 5, 20, 1,
     ROW_TEXT("\x02"
              "F2\x01 Z grup towarow.")},
    {297, 0, 17167, 0x0180, 0x3C00, 23, 5, 17, 1, ROW_TEXT(" ")},
    {319, 3, 0x3D00, 0, 0, 3, 7, 20, 1,
     ROW_TEXT("\x02"
              "F3\x01 VF JBA number:")},
    {359, 5, 0xFFFF, 0x0400, 0, 27, 7, 23, 1, ROW_INPUT(20, 0x0008)},
    {402, 3, 0xFFFF, 0, 0, 1, 1, 1, 1, ROW_TEXT("")},
    {423, 2, 0x3E00, 0x0400, 0, 3, 9, 47, 1,
     ROW_TEXT("\x02"
              "F4\x01 Tylko towary z kodami EAN")},
    {474, 0, 20481, 0x0004, 0x5500, 22, 11, 8, 1,
     ROW_TEXT("\x05"
              "F12\x01 OK")},
};
#undef ROW_TEXT
#undef ROW_INPUT

// Little-endian words onto the block being assembled.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    // Low byte first: 0x0208 becomes 08 02. The cast drops the higher bits.
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    // Low half first, so 499 (0x1F3) becomes F3 01 00 00.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The block from the rows above: header, then every record in its form.
std::vector<uint8_t> AssembleTemplate() {
    std::vector<uint8_t> out;
    // The block has 503 bytes. The first length leaves out its own 4 bytes (499), the second the
    // whole 8-byte header (495). The count of 13 leaves out the frame, which is the first of the
    // 14 rows.
    Put32(out, 499);
    Put16(out, 495);
    Put16(out, 13);
    for (const TemplateRow& r : kRows) {
        // EXPECT and not ASSERT, since a fatal assertion needs a function returning void. The
        // first wrong offset points at the row before it, whose size is off.
        EXPECT_EQ(out.size(), r.offset) << "record at " << r.offset;
        // An input record has a 4-byte prefix that repeats its type and gives a length word, so
        // the type appears twice in a row.
        if (r.type == 5) {
            Put16(out, 5);
            Put16(out, 38);
        }
        for (uint16_t v : {r.type, r.id, r.flags, r.key, r.column, r.row, r.width, r.height}) Put16(out, v);
        Put32(out, 0);
        if (r.type == 5) {
            Put32(out, 0);
            Put32(out, 0);
            // The maximum length is stored twice, at 32 and 38 bytes into the record, and the
            // engine requires the two to agree.
            for (uint16_t v : {r.maxLength, r.kind, uint16_t{0}, r.maxLength, uint16_t{1}}) Put16(out, v);
            out.push_back(0);
        } else {
            out.insert(out.end(), r.text, r.text + r.textSize);
        }
    }
    return out;
}

TEST(DialogTemplate, IsTheBlockOfItsRecordRows) {
    const std::vector<uint8_t> expected = AssembleTemplate();
    ASSERT_EQ(expected.size(), 503u);
    // Stops at the first difference, because after a missing or extra byte the rest would differ
    // too.
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(DialogTemplate[i], expected[i]) << "first difference at offset " << i;
    }
}

// ---------------------------------------------------------------------------------
// A report object on the stack, with a callback holder and the simulated host's engine.

constexpr unsigned char kMarker = 0xEE;

// The host logs addresses as 32-bit words; this brings a pointer into the same form, without loss
// in a 32-bit process.
uint32_t Word(const void* address) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address)); }

// The dialog engine's faults, in order.
std::vector<std::string> Faults() {
    std::vector<std::string> faults;
    char text[256];
    // The engine returns 0 for the first index without a fault, which ends the loop.
    for (uint32_t i = 0; TarnokDialogFaultAt(i, text, sizeof(text)); ++i) faults.push_back(text);
    return faults;
}

// The engine's account of the last run.
TarnokDialogRun LastRun() {
    TarnokDialogRun run = {};
    EXPECT_EQ(TarnokDialogLastRun(&run), 1);
    return run;
}

// Builds a real report object in marked storage and runs it through the simulated dialog engine.
// SetUp must bind the host entries before Construct calls one of them, and it resets the log
// first, so the constructor's call is the only one a test finds at its start. TearDown destroys
// the holder before the object it refers to, and resets the host last because both destructions
// still call into it.
class OptionsDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        test::BindCoreOnce();
        TarnokReset();
        TarnokDialogReset();
        // The marker goes in before construction, so a byte still holding 0xEE afterwards was
        // written by nobody.
        memset(storage_, kMarker, sizeof(storage_));
        object_ = CExportVelmora::Construct(storage_);
    }
    void TearDown() override {
        if (holderBuilt_) HostCallbackDestroy(holder_);
        object_->Destroy();
        TarnokDialogReset();
        TarnokReset();
    }
    // Builds the callback holder as a dialog run does and asks it for the handler value.
    void* BuildHolder(void* object, void* dispatch = reinterpret_cast<void*>(&HostDialogDispatch)) {
        // The holder has its own virtual table, and slot 1 returns the value that HostRunDialog
        // takes as its handler. There is room for one holder only, so an earlier one must be
        // destroyed before this is called again.
        HostCallbackCreate(holder_, object, dispatch);
        holderBuilt_ = true;
        auto* table = *reinterpret_cast<void* const**>(holder_);
        return reinterpret_cast<OpaqueSlot>(table[1])(holder_);
    }
    int Run(const char* script, const void* dialogTemplate = DialogTemplate,
            int number = kOptionsDialogNumber) {
        // The handler is made on the first run and reused by later runs in the same test, since
        // the holder stays bound to the same object.
        if (handler_ == nullptr) handler_ = BuildHolder(object_);
        // The script must be in place before the run, because HostRunDialog does not return until
        // the scripted session has ended.
        EXPECT_EQ(TarnokScriptDialog(script), 1) << script;
        return HostRunDialog(object_, dialogTemplate, number, &object_->options_, handler_);
    }
    std::vector<unsigned char> OptionBytes() const {
        // Copies the whole record as raw bytes, so a stray write between or behind the fields
        // shows up as well.
        const auto* p = reinterpret_cast<const unsigned char*>(&object_->options_);
        return std::vector<unsigned char>(p, p + sizeof(ReportOptions));
    }

    // Raw storage, so that the test and not the compiler decides when the object is built and
    // destroyed.
    alignas(4) unsigned char storage_[sizeof(CExportVelmora)];
    alignas(4) unsigned char holder_[8] = {};
    // Tells TearDown whether holder_ contains something to destroy; a test that destroys the
    // holder itself must clear it.
    bool holderBuilt_ = false;
    void* handler_ = nullptr;
    // Points into storage_ and owns nothing.
    CExportVelmora* object_ = nullptr;
};

TEST_F(OptionsDialog, TheEngineGivesTheFourDataPlacesInTemplateOrderAndEditsOnlyThem) {
    ASSERT_EQ(Run("close 20481"), kOkButtonId);
    const TarnokDialogRun run = LastRun();
    ASSERT_EQ(run.placeCount, 4u);
    // Offset, size and control type. Each place starts where the last one ends: 0 + 9, 9 + 9, 18 +
    // 21, 39 + 2, so the dialog fills bytes 0 to 40 and the selections follow from 41.
    const uint32_t places[4][3] = {{0, 9, 5}, {9, 9, 5}, {18, 21, 5}, {39, 2, 2}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(run.places[i].offset, places[i][0]) << i;
        EXPECT_EQ(run.places[i].size, places[i][1]) << i;
        EXPECT_EQ(run.places[i].type, places[i][2]) << i;
    }

    struct Case {
        const char* label;
        const char* script;
        uint32_t offset;
        std::string bytes;  // what the place holds afterwards; every other byte keeps the marker
    };
    // The lengths are given explicitly because the bytes contain NULs at which a plain literal
    // would be cut. For the F4 row the check box starts from the marker, which is nonzero and so
    // counts as ticked; toggling it gives 0.
    const Case cases[] = {
        {"a date typed into the first field", "type 0 18122026", 0, std::string("18122026\0", 9)},
        {"a date typed into the second field", "type 1 31122026", 9, std::string("31122026\0", 9)},
        {"a short number in the text field, the rest of its place cleared", "type 2 77", 18,
         std::string("77\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 21)},
        {"a number of 23 characters is cut at the field's 20", "type 2 ABCDEFGHIJKLMNOPQRSTUVW", 18,
         std::string("ABCDEFGHIJKLMNOPQRST\0", 21)},
        {"the check box ticked", "check 0 on", 39, std::string("\x00\x01", 2)},
        {"the check box cleared", "check 0 off", 39, std::string("\x00\x00", 2)},
        {"F4 toggles the (ticked) check box off", "key F4", 39, std::string("\x00\x00", 2)},
    };
    for (const Case& c : cases) {
        // Every case starts from a freshly marked record, so what one case typed cannot pass for
        // the result of the next.
        memset(&object_->options_, kMarker, sizeof(ReportOptions));
        const std::string script = std::string(c.script) + "\nclose 20481";
        ASSERT_EQ(Run(script.c_str()), kOkButtonId) << c.label;
        // Expected is all marker except for the place edited, so the comparison also proves that
        // the other three places were left alone.
        std::vector<unsigned char> expected(sizeof(ReportOptions), kMarker);
        memcpy(expected.data() + c.offset, c.bytes.data(), c.bytes.size());
        EXPECT_EQ(OptionBytes(), expected) << c.label;
    }
    EXPECT_EQ(Faults(), std::vector<std::string>{});
}

TEST_F(OptionsDialog, MalformedTemplatesAreRefusedWithTheirReason) {
    struct Case {
        const char* label;
        uint32_t offset;
        std::vector<uint8_t> bytes;
        int number;
        const char* reason;  // empty: the run goes ahead
    };
    // Offsets are the record's start plus the field's position in it: 474 + 8 is the OK button's
    // column, and 50 plus its width of 8 passes the frame's 53. With a count of 12 the walk ends
    // at 474, where the thirteenth record begins; with 14 it runs beyond 503.
    const Case cases[] = {
        {"the template as it is", 0, {}, 20008, ""},
        {"first length one short", 0, {0xF2, 0x01}, 20008, "lengths"},
        {"second length one short", 4, {0xEE, 0x01}, 20008, "lengths"},
        {"one control record too few", 6, {12}, 20008, "control records end at offset 474"},
        {"one control record too many", 6, {14}, 20008, "past the block's end"},
        {"frame record of a static text's type", 8, {3, 0}, 20008, "frame"},
        {"unknown control type", 43, {7, 0}, 20008, "unknown control type"},
        {"input record's length word", 77, {37}, 20008, "length word"},
        {"input record's two maximum lengths differ", 75 + 38, {9}, 20008, "maximum lengths"},
        {"input record's last extension word", 75 + 40, {0}, 20008, "extension words"},
        {"reserved word not 0", 43 + 16, {1}, 20008, "reserved"},
        {"data place on a static text", 43 + 4, {0x00, 0x04}, 20008, "data place"},
        {"last text without its NUL", 502, {'X'}, 20008, "no NUL"},
        {"OK button outside the frame", 474 + 8, {50}, 20008, "outside"},
        {"the call names another dialog", 0, {}, 20009, "frame is dialog 20008"},
    };
    for (const Case& c : cases) {
        // A copy of the template inside a larger zeroed buffer, then the mutation.
        std::vector<uint8_t> block(1024, 0);
        // The copy sits in 1024 bytes, so an engine that reads on past the 503 still finds zeros
        // inside the buffer.
        memcpy(block.data(), DialogTemplate, kDialogTemplateSize);
        std::copy(c.bytes.begin(), c.bytes.end(), block.begin() + c.offset);
        // The script would clear the check box, so a record still full of markers shows that a
        // refused run did not reach the controls.
        memset(&object_->options_, kMarker, sizeof(ReportOptions));
        TarnokReset();
        const int result = Run("check 0 off\nclose 20481", block.data(), c.number);
        const TarnokDialogRun run = LastRun();
        // The unchanged template must run: without this row, a broken setup could pass for fifteen
        // correct refusals.
        if (*c.reason == '\0') {
            EXPECT_EQ(result, kOkButtonId) << c.label;
            EXPECT_EQ(run.shown, 1) << c.label;
            continue;
        }
        EXPECT_EQ(result, kTarnokDialogRefused) << c.label;
        EXPECT_EQ(run.shown, 0) << c.label;
        EXPECT_NE(std::string(run.refusal).find(c.reason), std::string::npos)
            << c.label << ": " << run.refusal;
        EXPECT_EQ(OptionBytes(), std::vector<unsigned char>(sizeof(ReportOptions), kMarker)) << c.label;
        // A refused run must not reach the object's slot 2, the operation that opens the dialog.
        EXPECT_EQ(test::CallsOf(host::kWDialogBaseOp20958).size(), 0u) << c.label;
    }
}

TEST_F(OptionsDialog, RunsWithAForeignObjectOrHandlerAreRefused) {
    // One value for each way in which object, handler and holder can fail to belong together.
    enum Setup { kGarbageHandler, kHolderDestroyed, kOtherObjectsHolder, kUnbuiltObject, kForeignDispatch };
    struct Case {
        const char* label;
        Setup setup;
        const char* reason;
    };
    const Case cases[] = {
        {"a handler value that no holder gave", kGarbageHandler, "not a live callback holder"},
        {"the holder destroyed before the run", kHolderDestroyed, "not a live callback holder"},
        {"the handler of another object's holder", kOtherObjectsHolder, "another object"},
        {"an object that was never constructed", kUnbuiltObject, "not a live WDialogBase"},
        {"a holder given another routine than HostDialogDispatch", kForeignDispatch, "HostDialogDispatch"},
    };
    for (const Case& c : cases) {
        // Clears the engine's state from the case before, so each reason comes from this case's
        // setup alone.
        TarnokDialogReset();
        holderBuilt_ = false;
        // Zeroed and never constructed. It serves as the foreign object for a holder, and in one
        // case as the dialog object itself.
        alignas(4) unsigned char other[sizeof(CExportVelmora)] = {};
        void* object = object_;
        void* handler = nullptr;
        switch (c.setup) {
            case kGarbageHandler:
                // The address is valid memory but belongs to the report object, not to a holder.
                handler = storage_;
                break;
            case kHolderDestroyed:
                handler = BuildHolder(object_);
                // The handler value is kept on purpose: it was right until its holder went away.
                HostCallbackDestroy(holder_);
                holderBuilt_ = false;
                break;
            case kOtherObjectsHolder:
                handler = BuildHolder(other);
                break;
            case kUnbuiltObject:
                object = other;
                // The holder is made for the same unbuilt object, so the two match and the missing
                // construction is the only thing left to refuse.
                handler = BuildHolder(other);
                break;
            case kForeignDispatch:
                // HostRefresh is a genuine host entry, so only the comparison with
                // HostDialogDispatch can reject it.
                handler = BuildHolder(object_, reinterpret_cast<void*>(&HostRefresh));
                break;
        }
        TarnokReset();
        ASSERT_EQ(TarnokScriptDialog("close 20481"), 1);
        const int result =
            HostRunDialog(object, DialogTemplate, kOptionsDialogNumber, &object_->options_, handler);
        EXPECT_EQ(result, kTarnokDialogRefused) << c.label;
        EXPECT_NE(std::string(LastRun().refusal).find(c.reason), std::string::npos)
            << c.label << ": " << LastRun().refusal;
        EXPECT_EQ(test::CallsOf(host::kWDialogBaseOp20958).size(), 0u) << c.label;
        // The next case builds into the same holder_, so a holder that is still alive has to go
        // first.
        if (holderBuilt_) HostCallbackDestroy(holder_);
        holderBuilt_ = false;
    }
}

// ---------------------------------------------------------------------------------
// HandleEvent.

TEST_F(OptionsDialog, HandleEventFollowsItsDecisionTable) {
    // Distinct from the open flags 0 and 1; it stands for an event that leads to no host call at
    // all.
    constexpr int kNotCalled = -1;
    struct Case {
        const char* label;
        // Unsigned, so that rows can carry junk in the upper half; the cast at the call keeps the
        // bits.
        uint32_t id;
        uint32_t code;
        int result;
        int warehousesOpen;  // open flag to HostSelectWarehouses, or kNotCalled
        int groupsOpen;
    };
    // Only the low 16 bits of id and code count: 0x7FFF430E is the warehouse button because 0x430E
    // is 17166, and 65534 is -2. Codes 0 and -2 are handled even for an id that is neither
    // selection button, with both open flags 0. Code 1 is handled only for the two selection
    // buttons. Handled events return -2 and the rest 0.
    const Case cases[] = {
        {"warehouse button, code 1", 17166, 1, -2, 1, 0},
        {"warehouse button, code 0", 17166, 0, -2, 1, 0},
        {"warehouse button, code -2", 17166, 0xFFFFFFFE, -2, 1, 0},
        {"warehouse button, code 65534 counts as -2", 17166, 65534, -2, 1, 0},
        {"group button, code 1", 17167, 1, -2, 0, 1},
        {"group button, code 0", 17167, 0, -2, 0, 1},
        {"group button, code -2", 17167, 0xFFFFFFFE, -2, 0, 1},
        {"OK button, code 1", 20481, 1, 0, kNotCalled, kNotCalled},
        {"OK button, code 0", 20481, 0, -2, 0, 0},
        {"OK button, code 65534", 20481, 65534, -2, 0, 0},
        {"no control (0xFFFF), code 0", 0xFFFF, 0, -2, 0, 0},
        {"no control (0xFFFF), code 1", 0xFFFF, 1, 0, kNotCalled, kNotCalled},
        {"warehouse button, code 2", 17166, 2, 0, kNotCalled, kNotCalled},
        {"group button, code 65535 (-1)", 17167, 65535, 0, kNotCalled, kNotCalled},
        {"group button, code 65538 (low bits 2)", 17167, 0x10002, 0, kNotCalled, kNotCalled},
        {"junk upper bits on the warehouse button's id", 0x7FFF430E, 1, -2, 1, 0},
        {"junk upper bits on the group button's id and the code", 0xABCD430F, 0x12340001, -2, 0, 1},
        {"an id whose upper bits alone name the warehouse button", 0x430E0000, 1, 0, kNotCalled, kNotCalled},
    };
    // Taken from the object's table and called as thiscall, which is how the host reaches it.
    const auto handler = reinterpret_cast<HandlerSlot>(object_->vtable_[1]);
    const uint32_t warehouses = Word(&object_->options_) + offsetof(ReportOptions, WarehouseSelected);
    const uint32_t groups = Word(&object_->options_) + offsetof(ReportOptions, GroupSelected);
    for (const Case& c : cases) {
        TarnokReset();
        EXPECT_EQ(handler(object_, static_cast<int>(c.id), static_cast<int>(c.code)), c.result) << c.label;
        const std::vector<TarnokCall> calls = test::Calls();
        // One sentinel is enough, since the two selection services are called together or not at
        // all.
        if (c.warehousesOpen == kNotCalled) {
            EXPECT_EQ(calls.size(), 0u) << c.label;
            continue;
        }
        ASSERT_EQ(calls.size(), 3u) << c.label;
        // The ordinal first, then the arguments; unused cells stay 0 and are not compared. The two
        // services take their arguments in a different order: warehouses gets the button id before
        // the array's address, groups gets the address first. The refresh comes last, after both
        // selections.
        const uint32_t wanted[3][9] = {
            {host::kHostSelectWarehouses, 17166, 0, warehouses, static_cast<uint32_t>(c.warehousesOpen), 0, 0,
             0, 0},
            {host::kHostSelectGroups, groups, 17167, static_cast<uint32_t>(c.groupsOpen)},
            {host::kHostRefresh, 0, 0x8000, 1},
        };
        const uint32_t argc[3] = {8, 3, 3};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(calls[i].ordinal, wanted[i][0]) << c.label << ", call " << i;
            // Fatal, because the loop below reads as many arguments as expected and would
            // otherwise compare ones that were never passed.
            ASSERT_EQ(calls[i].argc, argc[i]) << c.label << ", call " << i;
            for (uint32_t a = 0; a < argc[i]; ++a) {
                EXPECT_EQ(calls[i].args[a], wanted[i][a + 1])
                    << c.label << ", call " << i << ", argument " << a;
            }
        }
    }
}

// ---------------------------------------------------------------------------------
// Construction, destruction and the virtual table.

TEST_F(OptionsDialog, ConstructionRunsTheHostConstructorThenInstallsTheOwnTableAndLeavesTheRecord) {
    // SetUp filled the storage with the marker and constructed the object in it.
    const std::vector<TarnokCall> calls = test::Calls();
    // The single call is the one SetUp caused; the reset before Construct removed everything
    // earlier.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ordinal, host::kWDialogBaseConstruct);
    EXPECT_EQ(calls[0].ecx, Word(storage_));
    EXPECT_EQ(static_cast<void*>(object_), static_cast<void*>(storage_));
    // The host's constructor runs first, so the object's own table has to be installed after it in
    // order to be the one in force.
    EXPECT_EQ(object_->vtable_, kCExportVelmoraVtable);
    EXPECT_NE(object_->hostWord_, 0xEEEEEEEEu);  // the host's constructor wrote its word
    // Construction leaves the options uninitialised: each byte still holds the marker, and whoever
    // runs the dialog has to fill the record first.
    EXPECT_EQ(OptionBytes(), std::vector<unsigned char>(sizeof(ReportOptions), kMarker));

    TarnokReset();
    object_->Destroy();
    ASSERT_EQ(test::Calls().size(), 1u);
    EXPECT_EQ(test::Calls()[0].ordinal, host::kWDialogBaseDestruct);
    EXPECT_EQ(test::Calls()[0].ecx, Word(storage_));
    EXPECT_EQ(Faults(), std::vector<std::string>{});
    // A second destruction of the same object is the host's to notice.
    object_->Destroy();
    // The object itself keeps no record of being destroyed; the fault comes from the simulated
    // host, which knows which objects are alive.
    ASSERT_EQ(Faults().size(), 1u);
    EXPECT_NE(Faults()[0].find("not a live WDialogBase"), std::string::npos);
    // TearDown destroys the object once more, so it has to be alive again by then.
    object_ = CExportVelmora::Construct(storage_);
}

// Calls a slot as the host does, object in ECX and two stack words (a first), and
// tells how many bytes of them the callee removed.
uint32_t CallSlotMeasured(const void* slot, void* object, uint32_t a, uint32_t b, uint32_t* result) {
    uint32_t eax = 0;
    uint32_t left = 0;
    // The stack pointer is saved in esi, then b and a are pushed so that a lies on top as the
    // first argument. After the call, esi minus esp is what the callee left behind, and esp is
    // restored from esi whatever that was. Listing ecx and esi as clobbered keeps the compiler
    // from placing an operand in a register that is overwritten before it is read.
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
    // Eight bytes were pushed: a callee that takes one argument leaves 4 and gives 4, one that
    // takes both leaves 0 and gives 8.
    return 8 - left;
}

TEST_F(OptionsDialog, OwnSlotsAreThiscallRemoveTheirArgumentsAndTheDestructorNeverFrees) {
    struct Case {
        const char* label;
        int slot;
        uint32_t a, b;
        // The destructor takes one word and HandleEvent two. A wrong count would shift the host's
        // stack after each call, a fault that an ordinary typed call could hide.
        uint32_t removed;
        int32_t result;    // 1: the object's address
        uint32_t ordinal;  // the only host call the slot makes
    };
    const Case cases[] = {
        {"destructor, storage kept", 0, 0, 0, 4, 1, host::kWDialogBaseDestruct},
        {"destructor asked to free the storage: it stays (the object lives on a stack)", 0, 1, 0, 4, 1,
         host::kWDialogBaseDestruct},
        {"HandleEvent on an event it ignores", 1, 20481, 1, 8, 0, 0},
        {"HandleEvent on the warehouse button", 1, 17166, 1, 8, -2, host::kHostSelectWarehouses},
    };
    for (const Case& c : cases) {
        TarnokReset();
        uint32_t result = 0;
        EXPECT_EQ(CallSlotMeasured(object_->vtable_[c.slot], object_, c.a, c.b, &result), c.removed)
            << c.label;
        // A result of 1 in the table is replaced by the object's address, which is not known when
        // the rows are written.
        EXPECT_EQ(result, c.result == 1 ? Word(object_) : static_cast<uint32_t>(c.result)) << c.label;
        const std::vector<TarnokCall> calls = test::Calls();
        if (c.ordinal == 0) {
            EXPECT_EQ(calls.size(), 0u) << c.label;
            continue;
        }
        ASSERT_FALSE(calls.empty()) << c.label;
        // For HandleEvent only the first of its three calls is compared here; the decision table
        // test checks them all.
        EXPECT_EQ(calls[0].ordinal, c.ordinal) << c.label;
        if (c.slot == 0) {
            EXPECT_EQ(calls.size(), 1u) << c.label;
            EXPECT_EQ(calls[0].ecx, Word(object_)) << c.label;
            // The storage is still the object's to build again in place.
            object_ = CExportVelmora::Construct(storage_);
        } else {
            EXPECT_EQ(calls[0].args[2], Word(&object_->options_) + offsetof(ReportOptions, WarehouseSelected))
                << c.label;
        }
    }
    EXPECT_EQ(Faults(), std::vector<std::string>{});
}

// Session scripts that the engine refuses leave the previous one in force.
TEST_F(OptionsDialog, MalformedSessionScriptsAreRefused) {
    // A valid script with a result that no other test uses, so it can be recognised at the end.
    ASSERT_EQ(TarnokScriptDialog("close 4242"), 1);
    // Each one breaks a single rule, such as an unknown command, a number beyond the last
    // warehouse (100) or group (450), a missing argument or an extra one.
    const char* const scripts[] = {
        "dance 1",    "warehouses 0 101", "groups 451", "groups -1",   "key F11",   "check 0 maybe",
        "type x abc", "type 0 \\xZZ",     "press",      "event 17166", "close 1 2",
    };
    for (const char* script : scripts) EXPECT_EQ(TarnokScriptDialog(script), 0) << script;
    handler_ = BuildHolder(object_);
    // Called directly and not through Run, which would install a new script. The result 4242 shows
    // that the first script outlived all the refused ones.
    EXPECT_EQ(HostRunDialog(object_, DialogTemplate, kOptionsDialogNumber, &object_->options_, handler_),
              4242);
}

TEST_F(OptionsDialog, InheritedSlotsAreTheVslotEntriesCallThunksAndReachTheHostWithTheObject) {
    std::vector<const host::EntryInfo*> inherited;
    // The entries are collected in table order, and that order must be the slot order, because the
    // index alone decides which slot is compared below.
    for (const host::EntryInfo& entry : host::kEntries) {
        if (entry.convention == host::Convention::kVslot) inherited.push_back(&entry);
    }
    // The 2 stands for the object's own slots, the destructor and HandleEvent, which come before
    // the inherited ones.
    ASSERT_EQ(inherited.size() + 2, static_cast<size_t>(kVirtualSlotCount));
    for (size_t k = 0; k < inherited.size(); ++k) {
        const int slot = static_cast<int>(k) + 2;
        EXPECT_EQ(kCExportVelmoraVtable[slot], inherited[k]->callThunk) << "slot " << slot;
        TarnokReset();
        // Each inherited slot is expected to return the object's own address, and the log then
        // shows which host entry the thunk reached and with what in ECX.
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
    // F1 and F2 press the two selection buttons, and the bare event gives code 0 for the OK
    // button. F3 adds no event to the log. Pressing OK makes HandleEvent return 0, and the dialog
    // ends with that button's id, so the last line, close 9999, is never reached.
    const int result =
        Run("warehouses 0 7 100\n"
            "groups 3 450\n"
            "key F1\n"
            "key F2\n"
            "event 20481 0\n"
            "key F3\n"
            "press 20481\n"
            "close 9999\n");
    EXPECT_EQ(result, kOkButtonId);
    const TarnokDialogRun run = LastRun();
    // Id, code and HandleEvent's result. The three events answered with -2 keep the dialog open.
    const int32_t events[4][3] = {{17166, 1, -2}, {17167, 1, -2}, {20481, 0, -2}, {20481, 1, 0}};
    ASSERT_EQ(run.eventCount, 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(run.events[i].id, events[i][0]) << i;
        EXPECT_EQ(run.events[i].code, events[i][1]) << i;
        EXPECT_EQ(run.events[i].result, events[i][2]) << i;
    }
    // Only the warehouse service's own button opened it, and likewise the groups'.
    const std::vector<TarnokCall> warehouseCalls = test::CallsOf(host::kHostSelectWarehouses);
    const std::vector<TarnokCall> groupCalls = test::CallsOf(host::kHostSelectGroups);
    // Three handled events, and each calls both services, so there are three calls of each. The
    // open flag is 1 only in the call that its own button caused.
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
    for (int n = 0; n <= kLastWarehouseNumber; ++n) {
        const bool chosen = n == 0 || n == 7 || n == 100;
        // Only zero or nonzero is compared, since a chosen entry need not hold one particular
        // value.
        EXPECT_EQ(options.WarehouseSelected[n] != 0, chosen) << "warehouse " << n;
    }
    for (int n = 0; n <= kLastGroupNumber; ++n) {
        EXPECT_EQ(options.GroupSelected[n] != 0, n == 3 || n == 450) << "group " << n;
    }
    const std::vector<unsigned char> bytes = OptionBytes();
    // The dialog's own places end at byte 41 and were not edited. Warehouses 0 to 100 and groups 0
    // to 450 make 552 flags of 2 bytes, 1104 in all, so the arrays end at 1145 and the 8 bytes
    // behind them must still hold the marker.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 41),
              std::vector<unsigned char>(41, kMarker));
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 1145, bytes.end()),
              std::vector<unsigned char>(8, kMarker));
    // The engine opened the dialog through the object's slot 2, with the object in ECX.
    const std::vector<TarnokCall> opening = test::CallsOf(host::kWDialogBaseOp20958);
    ASSERT_EQ(opening.size(), 1u);
    EXPECT_EQ(opening[0].ecx, Word(object_));
    // The dispatch address only identifies a proper holder here; the engine calls the handler
    // through the object's table and never calls this entry.
    EXPECT_EQ(test::CallsOf(host::kHostDialogDispatch).size(), 0u);
    EXPECT_EQ(Faults(), std::vector<std::string>{});
}

TEST_F(OptionsDialog, TheDialogIsDrawnAsTheHostsScreen) {
    // With the marker left in place, the fields would start out full of 0xEE characters and a
    // ticked box.
    memset(&object_->options_, 0, sizeof(ReportOptions));
    // The doubled backslash passes the escape on to the script reader, which takes two hex digits:
    // \xA2d is the byte A2 followed by a d.
    ASSERT_EQ(Run("type 0 01122026\n"
                  "type 1 31122026\n"
                  "type 2 \\x9C\\xA2d\\xA6 77\n"  // "Łódź 77" in Mazovia
                  "check 0 on\n"
                  "close 20481"),
              kOkButtonId);
    // The picture is UTF-8, converted from the Mazovia bytes, and measures 53 by 14 as the frame
    // record says. Letters between tildes in the template appear underlined, and markers 2 and 5
    // with their closing 1 become the angle brackets around key names.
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
    // A length below the buffer's size shows that the picture was not cut, so the comparison
    // covers all of it.
    ASSERT_LT(length, sizeof(screen));
    EXPECT_EQ(std::string(screen), std::string(expected));
}

}  // namespace
