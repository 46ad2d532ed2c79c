// The host's string services as the EAN test's: the host's copy of 29 characters and
// its delete for each leading zero, and an answer that holds where the delete service
// is the do-nothing stub of an ignored missing entry.
#include "report/ean.h"

#include <gtest/gtest.h>

#include "contracts/ean.h"
#include "framework/host_entries.h"
#include "framework/host_interface.h"
#include "tests/support/ean_fixture.h"
#include "tests/support/test_support.h"

namespace {

using HostTextServices = test::EanTest;

TEST_F(HostTextServices, UsesTheHostsCopyOf29CharactersAndItsDeleteForEachLeadingZero) {
    EXPECT_TRUE(IsValid("0036000291452"));
    const auto copies = test::CallsOf(host::kHostCopyString);
    ASSERT_EQ(copies.size(), 2u);
    for (const TarnokCall& copy : copies) EXPECT_EQ(copy.args[2], 29u);
    EXPECT_EQ(test::CallsOf(host::kHostDeleteFirstChar).size(), 2u);
}

TEST_F(HostTextServices, EmptyCodeFailsBeforeTheCheckDigitIsRebuilt) {
    EXPECT_FALSE(IsValid(""));
    EXPECT_EQ(test::CallsOf(host::kHostCopyString).size(), 1u) << "no second copy for SetCheckDigit";
    EXPECT_TRUE(test::CallsOf(host::kHostDeleteFirstChar).empty());
}

// The host's delete service replaced by the do-nothing stub that the module installs
// when the user ignores a missing entry.
class InertDeleteFirstChar {
  public:
    InertDeleteFirstChar() {
        for (const host::EntryInfo& entry : host::kEntries) {
            if (entry.ordinal == host::kHostDeleteFirstChar) slot_ = entry.slot;
        }
        saved_ = *slot_;
        *slot_ = host::kFallbackStubs[1];  // one argument of 4 bytes
    }
    ~InertDeleteFirstChar() { *slot_ = saved_; }
    InertDeleteFirstChar(const InertDeleteFirstChar&) = delete;
    InertDeleteFirstChar& operator=(const InertDeleteFirstChar&) = delete;

  private:
    void** slot_ = nullptr;
    void* saved_ = nullptr;
};

TEST_F(HostTextServices, LeadingZerosEndTheLoopEvenWhenTheDeleteServiceDoesNothing) {
    InertDeleteFirstChar inert;
    // Leading zeros do not change the check digit, so the answers stay right.
    EXPECT_TRUE(IsValid("0036000291452"));
    EXPECT_FALSE(IsValid("0036000291453"));
    EXPECT_FALSE(IsValid("00000000"));
}

}  // namespace
