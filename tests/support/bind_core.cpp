// Linked into the test programs that carry the module's internals (see test_support.h).
#include <gtest/gtest.h>

#include "framework/host_entries.h"
#include "tests/support/test_support.h"

namespace test {

void BindCoreOnce() {
    static bool bound = false;
    if (bound) return;
    OnModuleAttach(GetModuleHandleA(nullptr), DLL_PROCESS_ATTACH, nullptr);
    ASSERT_EQ(host::RunStartupTable(), 0);
    bound = true;
}

}  // namespace test
