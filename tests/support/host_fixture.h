// The one fixture of the tests that run the real velmora.dll inside the simulated
// host: a fresh host, a work folder of the test's own with the host's profile file in
// it and the install notice already seen, the host's tables from sample data when the
// test asks, and a host session with the module (host_session.h).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "contracts/host_codes.h"
#include "hostsim/control/tarnok_control.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "hostsim/session/host_session.h"
#include "tests/support/test_support.h"

namespace test {

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetHost();
        SetInstallFlag("1");
    }
    void TearDown() override {
        session_.Unload();
        TarnokReset();
    }

    // Back to a fresh host (no calls, boxes, faults, tables or profile values), its
    // profile file in the work folder.
    void ResetHost() {
        TarnokReset();
        TarnokSetProfileFile((work_.path() + "\\TARNOK.PRF").c_str());
    }
    // The stored flag of the install notice: "1" once the user has seen it.
    static void SetInstallFlag(const char* value) {
        TarnokProfileWrite(hostcode::kProfileSection, hostcode::kProfileKey, value);
    }
    // The host's tables from sample data in JSON.
    static void UseHostData(const char* json) {
        char error[512] = {};
        ASSERT_EQ(TarnokLoadHostData(json, error, sizeof(error)), 1) << error;
    }
    // Loads the module, hand-shakes and lets it register: its report is on the menu.
    void StartModule() {
        ASSERT_TRUE(session_.Start());
        ASSERT_EQ(TarnokMenuCount(), 1u);
    }

    // The work folder of this test, named after it.
    static std::string TestName() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->test_suite_name()) + "_" + info->name();
    }

    ScopedWorkDir work_{TestName()};
    tarnok::HostSession session_{VELMORA_DLL};
};

}  // namespace test
