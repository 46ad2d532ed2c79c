// The velmora-check program itself: its exit statuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "check_fixture.h"

namespace {

using checktest::Delivery;
using checktest::First;
using checktest::Second;

// The program itself: its exit status for an undamaged, a damaged and an unreadable
// delivery, a wrong command line and a report that cannot be written.
TEST(Main, ExitsWithTheStatusOfTheCheck) {
    checktest::ScratchFolder scratch("program");
    checktest::WriteDelivery(First());
    Delivery gap = Second();
    gap.salesFrom = 9;
    checktest::WriteDelivery(gap);
    const std::string program = VELMORA_CHECK_PROGRAM;
    // The numbers themselves, as a scheduled job reads them (docs/velmora-check.md).
    auto status = [&](const std::string& arguments, const char* out = "/dev/null") {
        const int raw = std::system((program + " " + arguments + " >" + out + " 2>/dev/null").c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };
    EXPECT_EQ(status("d1"), 0);
    EXPECT_EQ(status("d1 d2"), 1);
    EXPECT_EQ(status("--format csv d1 d2"), 1);
    EXPECT_EQ(status("--json d1 nowhere"), 3);
    EXPECT_EQ(status("--jsno d1"), 4);
    EXPECT_EQ(status("d1", "/dev/full"), 5);
}

}  // namespace
