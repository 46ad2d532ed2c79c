// Binding of the host entry table, run on the module's own code linked into this
// test program, so that slots can be inspected after each pass.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "contracts/host_codes.h"
#include "framework/host_entries.h"
#include "tests/support/host_texts.h"
#include "tests/support/table_rows.h"
#include "tests/support/test_support.h"

namespace {

// GetModuleHandleA finds the host only if it is already loaded in this process and takes no
// reference on it; otherwise the result is null, which the assertion in SetUp compares against.
HMODULE Tarnok() { return GetModuleHandleA("TARNOK"); }

// Linear search by ordinal. An unknown ordinal records a failure and falls back to the first
// entry, so the caller still holds a valid reference and runs on, but the test is already marked
// as failed.
const host::EntryInfo& Entry(uint32_t ordinal) {
    for (const host::EntryInfo& entry : host::kEntries) {
        if (entry.ordinal == ordinal) return entry;
    }
    ADD_FAILURE() << "no entry " << ordinal;
    return host::kEntries[0];
}

// Position in binding order, taken as a pointer difference. This works because Entry returns a
// reference into host::kEntries itself; a copy would give a meaningless difference. An unknown
// ordinal yields 0.
int IndexOf(uint32_t ordinal) { return static_cast<int>(&Entry(ordinal) - host::kEntries); }

class Binding : public ::testing::Test {
  protected:
    // The simulated host and the slots are reset before the attach call, so each test starts with
    // unbound slots and with the module believing that this test program is its own module.
    void SetUp() override {
        TarnokReset();
        host::ResetEntriesToUnbound();
        OnModuleAttach(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
        // The tests compare slots with exports of this module, so a wrong handle would make them
        // meaningless. A fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(HostModuleHandle, Tarnok());
    }
    void TearDown() override {
        host::ResetEntriesToUnbound();
        TarnokReset();
    }
};

TEST_F(Binding, FullHostFillsEverySlotWithTheHostsFunctionAndShowsNoBox) {
    EXPECT_EQ(host::RunStartupTable(), 0);
    EXPECT_EQ(TarnokBoxCount(), 0u);
    for (const host::EntryInfo& entry : host::kEntries) {
        // The address is looked up a second time without the module's help. MAKEINTRESOURCEA puts
        // the ordinal into the low word of a pointer, which makes GetProcAddress search by number
        // instead of by name.
        EXPECT_EQ(*entry.slot,
                  reinterpret_cast<void*>(GetProcAddress(Tarnok(), MAKEINTRESOURCEA(entry.ordinal))))
            << entry.ordinal;
    }
}

// Calls an entry's call thunk with distinct argument words, as its convention wants.
uint32_t CallGeneric(const host::EntryInfo& entry, uint32_t ecx, const uint32_t* a) {
    using host::Convention;
    // calleeBytes counts what the callee removes from the stack: 12 bytes are 3 words. Zero or a
    // negative value counts as no words.
    const int words = entry.calleeBytes > 0 ? entry.calleeBytes / 4 : 0;
    void* f = entry.callThunk;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
    using T0 = uint32_t(__attribute__((thiscall))*)(uint32_t);
    using T1 = uint32_t(__attribute__((thiscall))*)(uint32_t, uint32_t);
    using T2 = uint32_t(__attribute__((thiscall))*)(uint32_t, uint32_t, uint32_t);
#pragma GCC diagnostic pop
    using S =
        uint32_t(__stdcall*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    using C = uint32_t(__cdecl*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
    switch (entry.convention) {
        case Convention::kCdecl:
            // With cdecl the caller removes the arguments, so five words can be passed whatever
            // number the function reads.
            return reinterpret_cast<C>(f)(a[0], a[1], a[2], a[3], a[4]);
        case Convention::kThiscall:
            // A thiscall callee takes its object in ECX and removes its stack words itself, so the
            // pointer type has to match the word count. Two is the largest count handled here; an
            // entry with more would need a type of its own.
            if (words == 0) return reinterpret_cast<T0>(f)(ecx);
            if (words == 1) return reinterpret_cast<T1>(f)(ecx, a[0]);
            return reinterpret_cast<T2>(f)(ecx, a[0], a[1]);
        case Convention::kOpaque:
        case Convention::kVslot:
            // These two conventions are exercised with the object in ECX alone; no stack words are
            // passed.
            return reinterpret_cast<T0>(f)(ecx);
        case Convention::kStdcall:
            // Leaves the switch for the stdcall calls below, the one convention whose stack
            // balance is measured.
            break;
    }
    // A stdcall callee removes exactly its own words; pad the call so that the same
    // pointer type serves every count, then check the stack came back balanced.
    uint32_t espBefore = 0;
    uint32_t espAfter = 0;
    uint32_t result = 0;
    __asm__ volatile("movl %%esp, %0" : "=r"(espBefore));
    // Counts 0 to 6 have a pointer type with exactly that many parameters, so that caller and
    // callee agree on the bytes removed. The default passes eight words, the full length of the
    // array that the caller supplies.
    switch (words) {
        case 0:
            result = reinterpret_cast<uint32_t(__stdcall*)()>(f)();
            break;
        case 1:
            result = reinterpret_cast<uint32_t(__stdcall*)(uint32_t)>(f)(a[0]);
            break;
        case 2:
            result = reinterpret_cast<uint32_t(__stdcall*)(uint32_t, uint32_t)>(f)(a[0], a[1]);
            break;
        case 3:
            result =
                reinterpret_cast<uint32_t(__stdcall*)(uint32_t, uint32_t, uint32_t)>(f)(a[0], a[1], a[2]);
            break;
        case 4:
            result = reinterpret_cast<uint32_t(__stdcall*)(uint32_t, uint32_t, uint32_t, uint32_t)>(f)(
                a[0], a[1], a[2], a[3]);
            break;
        case 5:
            result = reinterpret_cast<uint32_t(__stdcall*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t)>(
                f)(a[0], a[1], a[2], a[3], a[4]);
            break;
        case 6:
            result = reinterpret_cast<uint32_t(__stdcall*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                           uint32_t)>(f)(a[0], a[1], a[2], a[3], a[4], a[5]);
            break;
        default:
            result = reinterpret_cast<S>(f)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
            break;
    }
    __asm__ volatile("movl %%esp, %0" : "=r"(espAfter));
    // A callee that removed a different number of bytes than the pointer type promises would leave
    // ESP shifted by the difference, for example by 4 for one word.
    EXPECT_EQ(espBefore, espAfter) << entry.ordinal;
    return result;
}

TEST_F(Binding, CallThroughEveryEntryReachesTheHostWithItsArgumentsAndObject) {
    // Unbound entries first: each call goes through its resolve thunk.
    TarnokSetRecordOnly(1);
    // The first pass starts from unbound slots; the second repeats the same calls through the
    // slots that the first one filled, so both routes are held to the same expectations.
    for (int pass = 0; pass < 2; ++pass) {
        for (const host::EntryInfo& entry : host::kEntries) {
            // Shifting the ordinal by 4 frees the lowest hex digit for the position. Ordinal 52028
            // is 0xCB3C, so its base is 0xA50CB3C0, its arguments end in C1 to C8 and its object
            // in CF. A swapped argument or a call that lands in another entry therefore shows in
            // the value.
            const uint32_t base = 0xA5000000u + (entry.ordinal << 4);
            const uint32_t args[8] = {base + 1, base + 2, base + 3, base + 4,
                                      base + 5, base + 6, base + 7, base + 8};
            const uint32_t ecx = base + 0xF;
            // The count before the call is also the index of the record that the call will add.
            const uint32_t before = TarnokCallCount();
            CallGeneric(entry, ecx, args);
            // Fatal, because without exactly one new record the checks below would read something
            // other than this call.
            ASSERT_EQ(TarnokCallCount(), before + 1) << entry.ordinal;
            TarnokCall call = {};
            TarnokCallAt(before, &call);
            EXPECT_EQ(call.ordinal, entry.ordinal);
            // Conventions that carry an object in ECX. For the others the host is expected to
            // record 0, whatever the register held.
            const bool member = entry.convention == host::Convention::kThiscall ||
                                entry.convention == host::Convention::kOpaque ||
                                entry.convention == host::Convention::kVslot;
            EXPECT_EQ(call.ecx, member ? ecx : 0u) << entry.ordinal;
            // Only the words that the host recorded for this entry are compared; the remaining
            // ones of the eight were padding or were not passed.
            for (uint32_t i = 0; i < call.argc; ++i) {
                EXPECT_EQ(call.args[i], args[i]) << entry.ordinal << " argument " << i;
            }
            EXPECT_NE(*entry.slot, entry.resolveThunk) << entry.ordinal << " bound by its first call";
        }
    }
    EXPECT_EQ(TarnokBoxCount(), 0u);
}

TEST_F(Binding, TypedDeclarationsPassEveryArgumentInPlace) {
    ASSERT_EQ(host::RunStartupTable(), 0);
    TarnokSetRecordOnly(1);
    char holder[8];
    int object = 0;
    // The holder is the object and should arrive in ECX, while the two other values should arrive
    // as stack arguments 0 and 1.
    HostCallbackCreate(holder, &object, reinterpret_cast<void*>(&HostDialogDispatch));
    // The first, fourth and last arguments are nonzero and differ from each other, so a shifted or
    // dropped argument shows at the positions checked below.
    HostSelectWarehouses(17166, 0, reinterpret_cast<int16_t*>(&object), 1, 0, 0, 0, 9);
    int32_t flag = 0;
    HostShowForm(1668, &flag, 0, "text");
    const auto calls = test::Calls();
    // Fatal, since the checks that follow index the list up to 2.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].ordinal, host::kHostCallbackCreate);
    EXPECT_EQ(calls[0].ecx, reinterpret_cast<uintptr_t>(holder));
    EXPECT_EQ(calls[0].args[0], reinterpret_cast<uintptr_t>(&object));
    // Taking the address of the typed declaration must give the call thunk of entry 20936, not the
    // function bound in its slot.
    EXPECT_EQ(calls[0].args[1], reinterpret_cast<uintptr_t>(host::kEntries[IndexOf(20936)].callThunk));
    EXPECT_EQ(calls[1].argc, 8u);
    EXPECT_EQ(calls[1].args[0], 17166u);
    EXPECT_EQ(calls[1].args[3], 1u);
    EXPECT_EQ(calls[1].args[7], 9u);
    EXPECT_EQ(calls[2].args[0], 1668u);
    EXPECT_EQ(calls[2].args[1], reinterpret_cast<uintptr_t>(&flag));
}

TEST_F(Binding, AbortAtAMissingEntryLeavesEveryLaterEntryUnbound) {
    test::HiddenExports hidden{38417};
    // The answer has to be queued before the pass, because the box appears while RunStartupTable
    // is still running.
    test::ScriptPlatformAnswers({hostcode::kAbortButton});
    EXPECT_EQ(host::RunStartupTable(), -1);
    ASSERT_EQ(TarnokBoxCount(), 1u);
    const int missing = IndexOf(38417);
    EXPECT_EQ(*host::kEntries[missing].slot, nullptr);
    // Table order is binding order, so the slots fall into three groups: before the gap they no
    // longer hold their resolve thunk, at the gap the slot is null, and behind it the resolve
    // thunk is still in place.
    for (int i = 0; i < host::kEntryCount; ++i) {
        if (i < missing) {
            EXPECT_NE(*host::kEntries[i].slot, host::kEntries[i].resolveThunk) << i;
        } else if (i > missing) {
            EXPECT_EQ(*host::kEntries[i].slot, host::kEntries[i].resolveThunk) << i;
        }
    }
}

// What Ignore leaves in a missing entry's slot: a stub of the entry's real size, or
// nothing where the size is unknown or the identifier rule gives none.
struct IgnoreCase {
    const char* label;
    uint32_t ordinal;
    // Index into host::kFallbackStubs, equal to the number of argument words that the stub
    // removes: 16 bytes give 4, a function whose caller cleans up gives 0.
    int stub;  // -1: the slot stays empty and the pass fails
};
PRINTS_LABEL(IgnoreCase)

const IgnoreCase kIgnoreCases[] = {
    {.label = "30204 HostToday 4 bytes as the rule says", .ordinal = 30204, .stub = 1},
    {.label = "52028 rule 28 real 12", .ordinal = 52028, .stub = 3},
    {.label = "52132 rule 32 real 4", .ordinal = 52132, .stub = 1},
    {.label = "52224 rule 24 caller cleans", .ordinal = 52224, .stub = 0},
    {.label = "52256 rule 56 real 4", .ordinal = 52256, .stub = 1},
    {.label = "52308 rule 8 real 16", .ordinal = 52308, .stub = 4},
    {.label = "52029 rule gives none", .ordinal = 52029, .stub = -1},
    {.label = "20940 size unknown", .ordinal = 20940, .stub = -1},
    {.label = "20936 size unknown", .ordinal = 20936, .stub = -1},
};

// Binding already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class IgnoredEntry : public Binding, public ::testing::WithParamInterface<IgnoreCase> {};

TEST_P(IgnoredEntry, ReceivesTheStubOfItsRealArgumentSize) {
    const IgnoreCase& c = GetParam();
    test::HiddenExports hidden{c.ordinal};
    test::ScriptPlatformAnswers({hostcode::kIgnoreButton});
    // Ignore lets the pass go on only if a stub could be placed. For 52308 that is stub 4 and the
    // result 0; for 52029 the slot becomes null and the result is -1. The box is shown in both
    // cases.
    EXPECT_EQ(host::RunStartupTable(), c.stub < 0 ? -1 : 0);
    EXPECT_EQ(TarnokBoxCount(), 1u);
    EXPECT_EQ(*Entry(c.ordinal).slot, c.stub < 0 ? nullptr : host::kFallbackStubs[c.stub]);
}

TABLE_ROWS(Table, IgnoredEntry, kIgnoreCases);

TEST_F(Binding, AfterIgnoreALaterMissingEntryWithoutStubEndsThePassSilently) {
    test::HiddenExports hidden{30204, 52034};
    // One answer is enough for two missing entries, since the second one must not ask again.
    test::ScriptPlatformAnswers({hostcode::kIgnoreButton});
    EXPECT_EQ(host::RunStartupTable(), -1);
    EXPECT_EQ(TarnokBoxCount(), 1u);
    EXPECT_EQ(*Entry(30204).slot, host::kFallbackStubs[1]);
    EXPECT_EQ(*Entry(52034).slot, nullptr);
    // 52083 comes later in the table than 52034, so its untouched resolve thunk shows that the
    // pass stopped there.
    EXPECT_EQ(*Entry(52083).slot, Entry(52083).resolveThunk);
}

// The box for the first entry needs a text conversion whose own entry has not had its turn yet.
// The call goes through the still unbound slot, and its resolve thunk binds it on the way.
TEST_F(Binding, MissingFirstEntryBindsTheTextConversionEarlyThroughItsResolveThunk) {
    test::HiddenExports hidden{52028};
    test::ScriptPlatformAnswers({hostcode::kIgnoreButton});
    EXPECT_EQ(host::RunStartupTable(), 0);
    // Message and caption were converted by the host before the box was shown...
    const auto conversions = test::CallsOf(host::kHostToWindowsText);
    ASSERT_EQ(conversions.size(), 2u);
    EXPECT_EQ(conversions[0].args[2], 1u);
    EXPECT_EQ(conversions[0].args[3], 3u);
    EXPECT_EQ(conversions[0].args[0], conversions[0].args[1]);  // in place
    // ...and the probe of entry 3 found the entry again.
    EXPECT_EQ(*Entry(52158).slot, reinterpret_cast<void*>(GetProcAddress(Tarnok(), MAKEINTRESOURCEA(52158))));
}

TEST_F(Binding, MissingTextConversionIsNeverCalledAndTheBoxIsConvertedByTheModule) {
    test::HiddenExports hidden{52028, 52158};
    test::ScriptPlatformAnswers({hostcode::kIgnoreButton});
    // Entry 1 is reported with the module's own conversion; entry 3 then ends the pass
    // in its own turn (no stub for 58), silently since Ignore was pressed.
    EXPECT_EQ(host::RunStartupTable(), -1);
    // The conversion is missing too, so calling it for the report would only run into another
    // missing entry.
    EXPECT_TRUE(test::CallsOf(host::kHostToWindowsText).empty());
    const auto boxes = test::Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, texts::kMissingEntryCaption);
    EXPECT_NE(std::string(boxes[0].text).find(texts::kMissingEntryCaller), std::string::npos)
        << boxes[0].text;
}

// Here the missing entry is the conversion that a report would normally use. The report must
// manage without it, or reporting the gap would trigger a second report of the same gap.
TEST_F(Binding, ReportOfAMissingTextConversionShowsOneBoxAndNoNestedOne) {
    test::HiddenExports hidden{52158};
    test::ScriptPlatformAnswers({hostcode::kAbortButton});
    EXPECT_EQ(host::RunStartupTable(), -1);
    const auto boxes = test::Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(std::string(boxes[0].text).find(texts::MissingEntryLine("52158")), std::string::npos);
    EXPECT_TRUE(test::CallsOf(host::kHostToWindowsText).empty());
}

TEST_F(Binding, AttachKeepsAHostModuleFoundBeforeAndDetachChangesNothing) {
    // Any loaded module other than the host will do: if attach looked the host up again, the
    // handle would change visibly.
    const HMODULE other = GetModuleHandleA("KERNEL32");
    host::ModuleRecordForTests().hostHandle = other;
    OnModuleAttach(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
    EXPECT_EQ(HostModuleHandle, other) << "the host module is looked up only while none is known";
    // Copied into a string, because a comparison with the buffer itself could not reveal that it
    // had been rewritten.
    const std::string path = OwnModulePath;
    // The handle passed with the detach differs from the recorded one, so storing it by mistake
    // would show in the next check.
    EXPECT_EQ(OnModuleAttach(reinterpret_cast<void*>(0x1234), DLL_PROCESS_DETACH, nullptr), 1);
    EXPECT_EQ(OwnModuleHandle, GetModuleHandleA(nullptr));
    EXPECT_EQ(std::string(OwnModulePath), path);
    EXPECT_EQ(HostModuleHandle, other);
    // Attach keeps a handle that is already set. If this one stayed behind, the assertion in SetUp
    // could fail for a later test.
    host::ModuleRecordForTests().hostHandle = Tarnok();
}

// The missing-entry box for identifiers and module paths that the load itself never
// shows: an export name, and an own module whose path the platform cannot give.
struct ReportedEntryRow {
    const char* label;
    // Holds either an ordinal or the address of a name, cast to the same integer type.
    host::EntryId identifier;
    bool moduleKnown;   // else a handle that names no module: the platform gives no path
    const char* entry;  // the entry as the box names it
};
PRINTS_LABEL(ReportedEntryRow)

const ReportedEntryRow kReportedEntryRows[] = {
    {.label = "an export name",
     .identifier = reinterpret_cast<host::EntryId>("HostFunction@12"),
     .moduleKnown = true,
     .entry = "HostFunction@12"},
    {.label = "an own module the platform cannot name",
     .identifier = 52028,
     .moduleKnown = false,
     .entry = "52028"},
};

class ReportedEntry : public Binding, public ::testing::WithParamInterface<ReportedEntryRow> {};

TEST_P(ReportedEntry, NamesTheEntryAndTheModulesPath) {
    const ReportedEntryRow& row = GetParam();
    // Filled by the platform before the attach call, so the expected path does not come from the
    // module under test.
    char ownPath[300];
    GetModuleFileNameA(GetModuleHandleA(nullptr), ownPath, sizeof(ownPath));
    OnModuleAttach(row.moduleKnown ? GetModuleHandleA(nullptr) : reinterpret_cast<void*>(0x10),
                   DLL_PROCESS_ATTACH, nullptr);
    test::ScriptPlatformAnswers({hostcode::kAbortButton});
    // Called directly, without a startup pass, because no table entry is identified by a name.
    // Abort is expected to give 0.
    EXPECT_EQ(ReportMissingEntry(row.identifier), 0);
    const auto boxes = test::Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::string(boxes[0].text),
              texts::MissingEntryText(row.moduleKnown ? ownPath : "<nieznany>", row.entry));
    // Puts back this program's handle and path, which the row with the false handle had replaced.
    OnModuleAttach(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
}

TABLE_ROWS(Rows, ReportedEntry, kReportedEntryRows);

// The identifier rule and its mends, one row per identifier.
struct StubRow {
    const char* label;
    host::EntryId identifier;
    // Chooses the slot handed over, and with it whether an entry's real size can override the
    // rule. By rule alone 52028 would mean 28 bytes and stub 7; with its own table slot it gets
    // stub 3 for its real 12 bytes.
    uint32_t tableOrdinal;  // 0: the slot is not one of the table's
    int stub;
};
PRINTS_LABEL(StubRow)

// An export name as an entry identifier.
host::EntryId Named(const char* text) { return reinterpret_cast<host::EntryId>(text); }

// For ordinals the last two digits are the byte count: 56 gives stub 14, 17 is no whole number of
// words, 60 lies beyond the last stub, and 99 gives stub 0. For names the number after the last
// at-sign is divided by 4 and rounded down, so 10 gives 2 and 59 gives 14.
const StubRow kStubRows[] = {
    {.label = "ordinal ending 00", .identifier = 52000, .tableOrdinal = 0, .stub = 0},
    {.label = "ordinal ending 99", .identifier = 52099, .tableOrdinal = 0, .stub = 0},
    {.label = "ordinal ending 60", .identifier = 52060, .tableOrdinal = 0, .stub = -1},
    {.label = "ordinal ending 04", .identifier = 30204, .tableOrdinal = 0, .stub = 1},
    {.label = "ordinal ending 56", .identifier = 12356, .tableOrdinal = 0, .stub = 14},
    {.label = "ordinal ending 17", .identifier = 38417, .tableOrdinal = 0, .stub = -1},
    {.label = "name without at-sign", .identifier = Named("HostFunction"), .tableOrdinal = 0, .stub = 0},
    {.label = "letter after at-sign", .identifier = Named("HostFunction@x12"), .tableOrdinal = 0, .stub = 0},
    {.label = "at-sign 12", .identifier = Named("HostFunction@12"), .tableOrdinal = 0, .stub = 3},
    {.label = "at-sign 10", .identifier = Named("HostFunction@10"), .tableOrdinal = 0, .stub = 2},
    {.label = "at-sign 60", .identifier = Named("HostFunction@60"), .tableOrdinal = 0, .stub = -1},
    {.label = "last at-sign counts", .identifier = Named("Host@60Function@8"), .tableOrdinal = 0, .stub = 2},
    {.label = "number beyond every stub",
     .identifier = Named("HostFunction@99999999999999999999"),
     .tableOrdinal = 0,
     .stub = -1},
    {.label = "nothing after the at-sign",
     .identifier = Named("HostFunction@"),
     .tableOrdinal = 0,
     .stub = 0},
    {.label = "the number ends at the first non-digit",
     .identifier = Named("HostFunction@12x"),
     .tableOrdinal = 0,
     .stub = 3},
    {.label = "at-sign 59: the last stub",
     .identifier = Named("HostFunction@59"),
     .tableOrdinal = 0,
     .stub = 14},
    {.label = "HostMessageBox real 12", .identifier = 52028, .tableOrdinal = 52028, .stub = 3},
    {.label = "HostDeleteFirstChar real 4", .identifier = 52132, .tableOrdinal = 52132, .stub = 1},
    {.label = "HostProfileValue caller-cleans", .identifier = 52224, .tableOrdinal = 52224, .stub = 0},
    {.label = "HostTable real 4", .identifier = 52256, .tableOrdinal = 52256, .stub = 1},
    {.label = "HostFileWrite real 16", .identifier = 52308, .tableOrdinal = 52308, .stub = 4},
    {.label = "HostMessageBoxF no stub", .identifier = 52029, .tableOrdinal = 52029, .stub = -1},
    {.label = "HostRefresh no stub", .identifier = 52034, .tableOrdinal = 52034, .stub = -1},
    {.label = "WDialogBase operation size unknown", .identifier = 20944, .tableOrdinal = 20944, .stub = -1},
    {.label = "WDialogBase operation 24004 size unknown",
     .identifier = 24004,
     .tableOrdinal = 24004,
     .stub = -1},
};

class FallbackStubChoice : public ::testing::TestWithParam<StubRow> {};

TEST_P(FallbackStubChoice, FollowsTheIdentifierRuleAndTheEntrysRealSize) {
    const StubRow& row = GetParam();
    // Neither null nor a stub address, so both outcomes, a stub and a cleared slot, differ from
    // the starting value.
    void* outside = reinterpret_cast<void*>(1);
    void** slot = row.tableOrdinal != 0 ? Entry(row.tableOrdinal).slot : &outside;
    // This fixture does not derive from Binding, so nothing resets the table afterwards; a real
    // entry's slot is put back by the last line.
    void* const saved = *slot;
    ChooseFallbackStub(row.identifier, slot);
    EXPECT_EQ(*slot, row.stub < 0 ? nullptr : host::kFallbackStubs[row.stub]);
    *slot = saved;
}

TABLE_ROWS(Rows, FallbackStubChoice, kStubRows);

TEST(FallbackStub, ReturnsZeroAndRemovesItsOwnArgumentBytes) {
    for (int k = 0; k < host::kStubCount; ++k) {
        // The push loop counts this down to zero in ECX, hence a separate variable and a
        // read-write operand. For k = 3 it pushes 12 bytes, which the stub must remove on its
        // return.
        uint32_t words = static_cast<uint32_t>(k);
        uint32_t left = 0;  // bytes the call left on the stack (ESP before minus ESP after)
        uint32_t result = 1;
        // ESP is read before the pushes and after the call inside this one block, and put
        // back before it ends, whatever the stub removed.
        __asm__ volatile(
            "movl %%esp, %%esi\n\t"  // ESP before; the stub keeps ESI
            "1: testl %%ecx, %%ecx\n\t"
            "jz 2f\n\t"
            "pushl $0x55\n\t"  // k argument words
            "decl %%ecx\n\t"
            "jmp 1b\n\t"
            "2: call *%%edi\n\t"
            "subl %%esp, %%esi\n\t"  // ESP before minus ESP after: 0 when the stub removed k words
            "addl %%esi, %%esp\n\t"  // ESP as before
            : "=a"(result), "=&S"(left), "+c"(words)
            : "D"(host::kFallbackStubs[k])
            : "edx", "memory", "cc");
        // A stub that removed one word too few would give 4 here, one word too many a wrapped -4.
        EXPECT_EQ(left, 0u) << "stub " << k;
        EXPECT_EQ(result, 0u) << "stub " << k;
    }
}

// The name has 14 characters, so the NUL is byte 15 and the last five of the 20 bytes must still
// be the filler.
TEST(DisplayName, IsFifteenBytesWithTheNul) {
    char buffer[20];
    memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(WriteDisplayName(buffer), buffer);
    EXPECT_EQ(memcmp(buffer, "Raport Velmora\0xxxxx", 20), 0);
}

}  // namespace
