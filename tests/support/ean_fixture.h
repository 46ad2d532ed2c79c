// The EAN test as the writers call it, over the host's string services, on a bound copy
// of the module's entry table and a fresh host.
#pragma once

#include <gtest/gtest.h>

#include "contracts/ean.h"
#include "report/ean.h"
#include "tests/support/test_support.h"

namespace test {

class EanTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BindCoreOnce();
        TarnokReset();
    }
    void TearDown() override { TarnokReset(); }

    // The writers' call: the test over the host's string services.
    bool IsValid(const char* code) { return IsValidEan(code, kHostTextServices); }
};

}  // namespace test
