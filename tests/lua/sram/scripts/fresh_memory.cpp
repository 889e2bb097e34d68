// Starts every sram script on a memory as at a first start, so that no
// script sees what another one booked.
#include <gtest/gtest.h>

#include "tests/lua/sram/sram_test_kit.h"

namespace {

class FreshMemory : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { sram_test::freshMemory(); }
};

// Listeners may be added before the tests run; gtest owns and deletes it.
const bool kInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new FreshMemory);
    return true;
}();

}  // namespace
