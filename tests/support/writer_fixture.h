// What the export writers' suites share: a fresh host and the report object over a
// zeroed record in the test's own storage, bound to the simulated host, and a few
// helpers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/host_interface.h"
#include "hostsim/control/tarnok_control_files.h"
#include "hostsim/control/tarnok_control_tables.h"
#include "report/options_dialog.h"
#include "report/options_file.h"
#include "tests/support/host_fixture.h"
#include "tests/support/test_support.h"

namespace test {

// printf-style text.
inline std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Printf(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// A fresh host (no tables, no faults), a work folder of the test's own and a zeroed
// report object for every test.
class WriterFixture : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        BindCoreOnce();
        memset(storage_, 0, sizeof(storage_));
    }

    CExportVelmora& report() { return *reinterpret_cast<CExportVelmora*>(storage_); }
    ReportOptions& options() { return report().options(); }
    // Fills a text field of the record: the text cut to the field, zeros after it.
    template <size_t N>
    static void Set(char (&field)[N], const char* text) {
        memset(field, 0, N);
        memcpy(field, text, std::min(strlen(text), N));
    }
    // The host's tables from sample data in JSON.
    static void Load(const std::string& json) { UseHostData(json.c_str()); }
    // Every cursor that was opened, also without success, was closed, each once.
    static void ExpectEveryCursorClosed() {
        std::vector<uint32_t> opened, closed;
        for (const TarnokCall& call : CallsOf(host::kHostCursorOpen)) opened.push_back(call.args[0]);
        for (const TarnokCall& call : CallsOf(host::kHostCursorClose)) closed.push_back(call.args[0]);
        std::sort(opened.begin(), opened.end());
        std::sort(closed.begin(), closed.end());
        EXPECT_EQ(opened, closed);
    }

    alignas(4) unsigned char storage_[sizeof(CExportVelmora)];
};

}  // namespace test
