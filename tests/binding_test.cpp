// Binding of the host entry table, run on the module's own code linked into this
// test program, so that slots can be inspected after each pass.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "framework/host_entries.h"
#include "test_support.h"

namespace {

// GetModuleHandleA only finds a module already loaded in the process and takes no reference, so
// the handle needs no release and is null when no such module is loaded.
HMODULE Tarnok() { return GetModuleHandleA("TARNOK"); }

// An unknown ordinal records a non-fatal failure and yields the first entry, so the caller still
// gets a valid reference and the test runs on to its end, already marked as failed.
const host::EntryInfo& Entry(uint32_t ordinal) {
    for (const host::EntryInfo& entry : host::kEntries) {
        if (entry.ordinal == ordinal) return entry;
    }
    ADD_FAILURE() << "no entry " << ordinal;
    return host::kEntries[0];
}

// The subtraction works because Entry returns a reference into kEntries itself, not a copy. An
// unknown ordinal fails the test and gives index 0.
int IndexOf(uint32_t ordinal) { return static_cast<int>(&Entry(ordinal) - host::kEntries); }

// Slots and the host's records are process-wide, so each test on this fixture starts from unbound
// slots and an attached module. Binding itself is left to the test: through RunStartupTable, or
// through the first call of an entry.
class Binding : public ::testing::Test {
  protected:
    void SetUp() override {
        TarnokReset();
        host::ResetEntriesToUnbound();
        // The module's code is linked into this program, so no loader event attaches it. The call
        // is made by hand with the program's own handle.
        OnModuleAttach(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // wrong host handle.
        ASSERT_EQ(HostModuleHandle, Tarnok());
    }
    // Runs even after a fatal failure in SetUp. It leaves the slots unbound for later tests,
    // including those that use the table without this fixture.
    void TearDown() override {
        host::ResetEntriesToUnbound();
        TarnokReset();
    }
};

TEST_F(Binding, FullHostFillsEverySlotWithTheHostsFunctionAndShowsNoBox) {
    EXPECT_EQ(host::RunStartupTable(), 0);
    EXPECT_EQ(TarnokBoxCount(), 0u);
    for (const host::EntryInfo& entry : host::kEntries) {
        // The expected address is looked up by ordinal, independently of the module's own binding
        // code. MAKEINTRESOURCEA keeps only the low 16 bits, so an ordinal has to stay below
        // 65536.
        EXPECT_EQ(*entry.slot,
                  reinterpret_cast<void*>(GetProcAddress(Tarnok(), MAKEINTRESOURCEA(entry.ordinal))))
            << entry.ordinal;
    }
}

// Calls an entry's call thunk with distinct argument words, as its convention wants.
uint32_t CallGeneric(const host::EntryInfo& entry, uint32_t ecx, const uint32_t* a) {
    using host::Convention;
    // Twelve callee-removed bytes make 3 words. Zero or a negative size counts as no words.
    const int words = entry.calleeBytes > 0 ? entry.calleeBytes / 4 : 0;
    // The call goes through the thunk, not through the slot's current value, so the same code
    // serves an entry before and after it is bound.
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
            // A cdecl caller removes the arguments itself, so five words can be passed whatever
            // number the entry reads.
            return reinterpret_cast<C>(f)(a[0], a[1], a[2], a[3], a[4]);
        case Convention::kThiscall:
            // The first parameter of a thiscall function travels in ecx and the rest on the stack,
            // where the callee removes them. The type must therefore push exactly the entry's
            // words; this branch covers up to two.
            if (words == 0) return reinterpret_cast<T0>(f)(ecx);
            if (words == 1) return reinterpret_cast<T1>(f)(ecx, a[0]);
            return reinterpret_cast<T2>(f)(ecx, a[0], a[1]);
        // These entries get the object in ecx and nothing on the stack, so no pushed word is left
        // for the callee to remove.
        case Convention::kOpaque:
        case Convention::kVslot:
            return reinterpret_cast<T0>(f)(ecx);
        case Convention::kStdcall:
            break;
    }
    // A stdcall callee removes exactly its own words; pad the call so that the same
    // pointer type serves every count, then check the stack came back balanced.
    uint32_t espBefore = 0;
    uint32_t espAfter = 0;
    uint32_t result = 0;
    __asm__ volatile("movl %%esp, %0" : "=r"(espBefore));
    // Each count has its own pointer type, so the words pushed match those the callee removes: 12
    // bytes give 3 words and the three-argument type. The default pushes eight, so an entry of
    // seven words would need its own case.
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
    // Three words lower esp by 12. A callee that removes 12 bytes brings it back, while one that
    // removes 8 would leave it 4 too low and fail here with the entry's ordinal.
    EXPECT_EQ(espBefore, espAfter) << entry.ordinal;
    return result;
}

TEST_F(Binding, CallThroughEveryEntryReachesTheHostWithItsArgumentsAndObject) {
    // Unbound entries first: each call goes through its resolve thunk.
    TarnokSetRecordOnly(1);
    // No startup pass has run, so the first round binds each entry by calling it. The second round
    // sends the same words through the slots that are now bound.
    for (int pass = 0; pass < 2; ++pass) {
        for (const host::EntryInfo& entry : host::kEntries) {
            // The shift frees the last hex digit for the argument's position. Ordinal 52028 is
            // 0xCB3C, so its base is 0xA50CB3C0, its arguments end in C1 to C8 and its ecx in CF.
            // A swapped argument or a call to the wrong entry therefore shows up as a wrong value.
            const uint32_t base = 0xA5000000u + (entry.ordinal << 4);
            const uint32_t args[8] = {base + 1, base + 2, base + 3, base + 4,
                                      base + 5, base + 6, base + 7, base + 8};
            const uint32_t ecx = base + 0xF;
            // The count before the call is also the index of the record that the call will add.
            const uint32_t before = TarnokCallCount();
            CallGeneric(entry, ecx, args);
            // Exactly one new record is required, so resolving an entry must not itself show up as
            // a host call. The check is fatal because the record at that index is read next.
            ASSERT_EQ(TarnokCallCount(), before + 1) << entry.ordinal;
            TarnokCall call = {};
            TarnokCallAt(before, &call);
            EXPECT_EQ(call.ordinal, entry.ordinal);
            // These conventions carry an object in ecx. For the others the record is expected to
            // hold zero there, although CallGeneric was given a non-zero value.
            const bool member = entry.convention == host::Convention::kThiscall ||
                                entry.convention == host::Convention::kOpaque ||
                                entry.convention == host::Convention::kVslot;
            EXPECT_EQ(call.ecx, member ? ecx : 0u) << entry.ordinal;
            // The record's own argument count sets the range, so words passed beyond it, as for a
            // cdecl entry with fewer than five, are not compared.
            for (uint32_t i = 0; i < call.argc; ++i) {
                EXPECT_EQ(call.args[i], args[i]) << entry.ordinal << " argument " << i;
            }
            EXPECT_NE(*entry.slot, entry.resolveThunk) << entry.ordinal << " bound by its first call";
        }
    }
    EXPECT_EQ(TarnokBoxCount(), 0u);
}

// Unlike CallGeneric, this test calls through the declared prototypes, so a parameter of the wrong
// size or in the wrong place in a declaration shows up as a shifted word.
TEST_F(Binding, TypedDeclarationsPassEveryArgumentInPlace) {
    ASSERT_EQ(host::RunStartupTable(), 0);
    TarnokSetRecordOnly(1);
    char holder[8];
    int object = 0;
    HostCallbackCreate(holder, &object, reinterpret_cast<void*>(&HostDialogDispatch));
    HostSelectWarehouses(17166, 0, reinterpret_cast<int16_t*>(&object), 1, 0, 0, 0, 9);
    int32_t flag = 0;
    HostShowForm(1668, &flag, 0, "text");
    const auto calls = test::Calls();
    // Fatal, because the three records are indexed below.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].ordinal, host::kHostCallbackCreate);
    // The holder is the object of a member call and arrives in ecx, so the first stack argument is
    // already the object's address.
    EXPECT_EQ(calls[0].ecx, reinterpret_cast<uintptr_t>(holder));
    EXPECT_EQ(calls[0].args[0], reinterpret_cast<uintptr_t>(&object));
    // Taking the address of HostDialogDispatch in the module gives its call thunk, not the host's
    // function, and that thunk is what the host receives as the handler.
    EXPECT_EQ(calls[0].args[1], reinterpret_cast<uintptr_t>(host::kEntries[IndexOf(20936)].callThunk));
    // Non-zero values at the first, fourth and last positions, with zeros among them, reveal a
    // dropped or shifted argument.
    EXPECT_EQ(calls[1].argc, 8u);
    EXPECT_EQ(calls[1].args[0], 17166u);
    EXPECT_EQ(calls[1].args[3], 1u);
    EXPECT_EQ(calls[1].args[7], 9u);
    EXPECT_EQ(calls[2].args[0], 1668u);
    EXPECT_EQ(calls[2].args[1], reinterpret_cast<uintptr_t>(&flag));
}

TEST_F(Binding, AbortAtAMissingEntryLeavesEveryLaterEntryUnbound) {
    test::HiddenExports hidden{38417};
    test::ScriptPlatformAnswers({IDABORT});
    EXPECT_EQ(host::RunStartupTable(), -1);
    ASSERT_EQ(TarnokBoxCount(), 1u);
    const int missing = IndexOf(38417);
    EXPECT_EQ(*host::kEntries[missing].slot, nullptr);
    // The pass works in table order: entries before the missing one are already bound, and those
    // after it still hold their resolve thunks, so they can still be bound by a first call.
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
    uint32_t ordinal;
    int stub;  // -1: the slot stays empty and the pass fails
};
// Binding already derives from Test, so only the parameter interface is added. TestWithParam would
// bring in Test a second time.
class IgnoredEntry : public Binding, public ::testing::WithParamInterface<IgnoreCase> {};

TEST_P(IgnoredEntry, ReceivesTheStubOfItsRealArgumentSize) {
    const IgnoreCase c = GetParam();
    test::HiddenExports hidden{c.ordinal};
    test::ScriptPlatformAnswers({IDIGNORE});
    // An entry that gets a stub counts as handled and the pass goes on to 0. Without a stub,
    // Ignore cannot save the pass, which ends with -1 and a null slot.
    EXPECT_EQ(host::RunStartupTable(), c.stub < 0 ? -1 : 0);
    EXPECT_EQ(TarnokBoxCount(), 1u);
    EXPECT_EQ(*Entry(c.ordinal).slot, c.stub < 0 ? nullptr : host::kFallbackStubs[c.stub]);
}

// The last argument names each case by its ordinal. GoogleTest requires these names to be unique,
// so an ordinal can appear only once in the list.
INSTANTIATE_TEST_SUITE_P(Table, IgnoredEntry,
                         ::testing::Values(IgnoreCase{30204, 1},   // HostToday: 4 bytes, as the rule says
                                           IgnoreCase{52028, 3},   // rule 28, real 12
                                           IgnoreCase{52132, 1},   // rule 32, real 4
                                           IgnoreCase{52224, 0},   // rule 24, caller-cleans
                                           IgnoreCase{52256, 1},   // rule 56, real 4
                                           IgnoreCase{52308, 4},   // rule 8, real 16
                                           IgnoreCase{52029, -1},  // rule gives none
                                           IgnoreCase{20940, -1},  // size unknown
                                           IgnoreCase{20936, -1}),
                         [](const auto& row) { return std::to_string(row.param.ordinal); });

TEST_F(Binding, AfterIgnoreALaterMissingEntryWithoutStubEndsThePassSilently) {
    test::HiddenExports hidden{30204, 52034};
    // One answer is enough: after Ignore, the second missing entry is handled without a box.
    test::ScriptPlatformAnswers({IDIGNORE});
    EXPECT_EQ(host::RunStartupTable(), -1);
    EXPECT_EQ(TarnokBoxCount(), 1u);
    EXPECT_EQ(*Entry(30204).slot, host::kFallbackStubs[1]);
    EXPECT_EQ(*Entry(52034).slot, nullptr);
    // This entry comes after 52034 in the table, so its untouched resolve thunk proves that the
    // pass stopped there.
    EXPECT_EQ(*Entry(52083).slot, Entry(52083).resolveThunk);
}

TEST_F(Binding, MissingFirstEntryBindsTheTextConversionEarlyThroughItsResolveThunk) {
    test::HiddenExports hidden{52028};
    test::ScriptPlatformAnswers({IDIGNORE});
    EXPECT_EQ(host::RunStartupTable(), 0);
    // Message and caption were converted by the host before the box was shown...
    const auto conversions = test::CallsOf(host::kHostToWindowsText);
    // One conversion for the message and one for the caption. The pass has not yet reached the
    // conversion's own entry, so the first call binds it through its resolve thunk.
    ASSERT_EQ(conversions.size(), 2u);
    EXPECT_EQ(conversions[0].args[2], 1u);
    EXPECT_EQ(conversions[0].args[3], 3u);
    EXPECT_EQ(conversions[0].args[0], conversions[0].args[1]);  // in place
    // ...and the probe of entry 3 found the entry again.
    EXPECT_EQ(*Entry(52158).slot, reinterpret_cast<void*>(GetProcAddress(Tarnok(), MAKEINTRESOURCEA(52158))));
}

TEST_F(Binding, MissingTextConversionIsNeverCalledAndTheBoxIsConvertedByTheModule) {
    test::HiddenExports hidden{52028, 52158};
    test::ScriptPlatformAnswers({IDIGNORE});
    // Entry 1 is reported with the module's own conversion; entry 3 then ends the pass
    // in its own turn (no stub for 58), silently since Ignore was pressed.
    EXPECT_EQ(host::RunStartupTable(), -1);
    EXPECT_TRUE(test::CallsOf(host::kHostToWindowsText).empty());
    const auto boxes = test::Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The literal is split after each escape because a hex escape takes in every hex digit that
    // follows: the D after \xA5 would otherwise become part of the escape.
    EXPECT_STREQ(boxes[0].caption,
                 "POWA\xAF"
                 "NY B\xA3\xA5"
                 "D WTYCZKI");
    EXPECT_NE(strstr(boxes[0].text,
                     "Wywo\xB3"
                     "ano z wtyczki  Raport Velmora ."),
              nullptr)
        << boxes[0].text;
}

// Here the missing entry is the one that would convert the report's own text. Calling it for that
// would lead to another missing-entry report, so exactly one box and no conversion call are
// expected.
TEST_F(Binding, ReportOfAMissingTextConversionShowsOneBoxAndNoNestedOne) {
    test::HiddenExports hidden{52158};
    test::ScriptPlatformAnswers({IDABORT});
    EXPECT_EQ(host::RunStartupTable(), -1);
    const auto boxes = test::Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(strstr(boxes[0].text, "brak wpisu  52158 "), nullptr);
    EXPECT_TRUE(test::CallsOf(host::kHostToWindowsText).empty());
}

// The identifier rule and its mends, one row per identifier.
struct StubRow {
    const char* label;
    // One type carries both forms of identifier: an ordinal as a plain number, or the address of a
    // name's text.
    host::EntryId identifier;
    uint32_t tableOrdinal;  // 0: the slot is not one of the table's
    int stub;
};

// The rows show the rule: the byte count divided by 4 gives the stub, so 56 gives 14 and @10
// rounds down to 2, while 60 is beyond the last stub and gives none. For a slot of the table the
// entry's real size decides instead: 52028 would give 7 by its digits but gets 3 for its 12 bytes.
TEST(ChooseFallbackStub, FollowsTheIdentifierRuleAndTheEntrysRealSize) {
    static const char kPlain[] = "HostFunction";
    static const char kLetter[] = "HostFunction@x12";
    static const char k12[] = "HostFunction@12";
    static const char k10[] = "HostFunction@10";
    static const char k60[] = "HostFunction@60";
    // The two numbers give different results, 60 no stub and 8 stub 2, so the row shows which
    // at-sign is used.
    static const char kTwoAts[] = "Host@60Function@8";
    // The number does not fit even in 64 bits. It has to end as no stub, not wrap round to a small
    // valid index.
    static const char kHuge[] = "HostFunction@99999999999999999999";
    auto name = [](const char* text) { return reinterpret_cast<host::EntryId>(text); };
    const StubRow rows[] = {
        {"ordinal ending 00", 52000, 0, 0},
        {"ordinal ending 99", 52099, 0, 0},
        {"ordinal ending 60", 52060, 0, -1},
        {"ordinal ending 04", 30204, 0, 1},
        {"ordinal ending 56", 12356, 0, 14},
        {"ordinal ending 17", 38417, 0, -1},
        {"name without at-sign", name(kPlain), 0, 0},
        {"letter after at-sign", name(kLetter), 0, 0},
        {"at-sign 12", name(k12), 0, 3},
        {"at-sign 10", name(k10), 0, 2},
        {"at-sign 60", name(k60), 0, -1},
        {"last at-sign counts", name(kTwoAts), 0, 2},
        {"number beyond every stub", name(kHuge), 0, -1},
        {"HostMessageBox real 12", 52028, 52028, 3},
        {"HostDeleteFirstChar real 4", 52132, 52132, 1},
        {"HostProfileValue caller-cleans", 52224, 52224, 0},
        {"HostTable real 4", 52256, 52256, 1},
        {"HostFileWrite real 16", 52308, 52308, 4},
        {"HostMessageBoxF no stub", 52029, 52029, -1},
        {"HostRefresh no stub", 52034, 52034, -1},
        {"WDialogBase operation size unknown", 20944, 20944, -1},
        {"WDialogBase operation 24004 size unknown", 24004, 24004, -1},
    };
    for (const StubRow& row : rows) {
        // A non-null start value, so that a null result can only come from the call.
        void* outside = reinterpret_cast<void*>(1);
        void** slot = row.tableOrdinal != 0 ? Entry(row.tableOrdinal).slot : &outside;
        // A row may point at a real slot of the shared table, so its value is put back before the
        // next row and later tests.
        void* const saved = *slot;
        ChooseFallbackStub(row.identifier, slot);
        EXPECT_EQ(*slot, row.stub < 0 ? nullptr : host::kFallbackStubs[row.stub]) << row.label;
        *slot = saved;
    }
}

TEST(FallbackStub, ReturnsZeroAndRemovesItsOwnArgumentBytes) {
    // For k = 3 the assembly saves esp, pushes three words and calls stub 3, which must remove
    // those 12 bytes. The count and the stub's address sit in esi and edi, and the loop counts
    // down a copy in ecx.
    for (int k = 0; k < host::kStubCount; ++k) {
        uint32_t espBefore = 0;
        uint32_t espAfter = 0;
        uint32_t result = 1;
        // Push k words, call the stub, and see that it removed exactly those.
        __asm__ volatile(
            "movl %%esp, %0\n\t"
            "movl %%esi, %%ecx\n\t"
            "1: testl %%ecx, %%ecx\n\t"
            "jz 2f\n\t"
            "pushl $0x55\n\t"
            "decl %%ecx\n\t"
            "jmp 1b\n\t"
            "2: call *%%edi\n\t"
            "movl %%eax, %2\n\t"
            "movl %%esp, %1\n\t"
            : "=m"(espBefore), "=m"(espAfter), "=m"(result)
            : "S"(k), "D"(host::kFallbackStubs[k])
            : "eax", "ecx", "edx", "memory", "cc");
        EXPECT_EQ(espBefore, espAfter) << "stub " << k;
        EXPECT_EQ(result, 0u) << "stub " << k;
    }
}

TEST(DisplayName, IsFifteenBytesWithTheNul) {
    // Five bytes more than the name needs, filled with a marker so that a write past the end
    // shows.
    char buffer[20];
    memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(WriteDisplayName(buffer), buffer);
    // Fourteen characters and the NUL make 15 bytes, and the five markers after them must be
    // intact. memcmp is used because a string comparison would stop at the NUL.
    EXPECT_EQ(memcmp(buffer, "Raport Velmora\0xxxxx", 20), 0);
}

}  // namespace
