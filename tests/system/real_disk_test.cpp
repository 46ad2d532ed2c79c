// The sample shop's October run (counters 118 and 240) on a real disk that takes
// nothing: its VELMORA folder a full filesystem, or both export files on a device that
// is always full. The platform's runtime loses the small sales file without a word, its
// close answering success; the module must find that out from the disk.
//
// tests/system/real_disk.sh prepares the shop's folder (it mounts the filesystem, or links
// the files, and the host's own profile file, to /dev/full) and runs this test in it,
// naming the folder in VELMORA_REAL_DISK_SHOP; without that the test is skipped. The
// simulated host must come through it too: every step of the session ends.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "contracts/export_columns.h"
#include "contracts/report_options.h"
#include "hostsim/control/tarnok_control_throw.h"
#include "tests/support/host_fixture.h"
#include "tests/support/host_texts.h"
#include "tests/support/test_support.h"

namespace {

// The sample shop's stored options (examples/shop/scenario.json).
ReportOptions SampleShopOptions() {
    ReportOptions options = {};
    memcpy(options.DateFrom, "01102026", 8);
    memcpy(options.DateTo, "31102026", 8);
    memcpy(options.JbaNumber, "VF-0042", 7);
    for (int warehouse : {1, 2}) options.WarehouseSelected[warehouse] = 1;
    for (int group : {1, 2, 3}) options.GroupSelected[group] = 1;
    options.SalesLineCounter = 118;
    options.InventoryLineCounter = 240;
    return options;
}

// At most the first 64 KiB of a file: a device that is always full reads without end.
std::string FirstBytes(const char* name) {
    std::ifstream file(name, std::ios::binary);
    std::string bytes(1 << 16, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(file.gcount()));
    return bytes;
}

class SampleShopOnRealDisk : public test::HostTest {
  protected:
    void SetUp() override {
        const char* shop = getenv("VELMORA_REAL_DISK_SHOP");
        if (shop == nullptr || *shop == '\0') {
            GTEST_SKIP() << "run by tests/system/real_disk.sh, which prepares a full disk";
        }
        HostTest::SetUp();
        char previous[MAX_PATH];
        GetCurrentDirectoryA(sizeof(previous), previous);
        previous_ = previous;
        ASSERT_TRUE(SetCurrentDirectoryA(shop)) << shop;
        TarnokSetProfileFile((std::string(shop) + "\\TARNOK.PRF").c_str());
        SetInstallFlag("1");
        UseHostData(test::FileBytes(VELMORA_SOURCE_DIR "\\examples\\shop\\host_data.json").c_str());
        TarnokSetUnattended(1);
    }
    void TearDown() override {
        if (previous_.empty()) return;
        HostTest::TearDown();
        SetCurrentDirectoryA(previous_.c_str());
    }
    std::string previous_;
};

TEST_F(SampleShopOnRealDisk, CountersStayAndTheShopIsToldOfEachFileNotWritten) {
    const std::string stored = test::RecordBytes(SampleShopOptions());
    test::WriteFileBytes("Velmora.dat", stored);
    StartModule();
    const tarnok::ChoiceSeen choice = session_.Choose();
    EXPECT_EQ(choice.result, 0);
    std::vector<std::string> boxes;
    for (const TarnokBox& box : choice.boxes) boxes.push_back(std::string(box.caption) + " | " + box.text);
    const std::vector<std::string> expected = {
        texts::kErrorCaption + " | " + texts::kSalesWriteFailed,
        texts::kErrorCaption + " | " + texts::kInventoryWriteFailed,
    };
    EXPECT_EQ(boxes, expected);
    EXPECT_EQ(test::FileBytes("Velmora.dat"), stored) << "both counters stay at 118 and 240";
    for (const char* name : {exportfile::kSalesFileName, exportfile::kInventoryFileName}) {
        const std::string bytes = FirstBytes(name);
        EXPECT_FALSE(bytes.size() >= 3 && bytes.compare(bytes.size() - 3, 3, "END") == 0) << name;
    }
    TarnokLive live = {};
    TarnokLiveObjects(&live);
    EXPECT_EQ(live.files, 0u);
    EXPECT_EQ(live.cursors, 0u);
    const tarnok::UnloadSeen unload = session_.Unload();
    EXPECT_EQ(unload.reportsLeft, 0u) << "the session ends: the module is withdrawn and freed";
}

}  // namespace
