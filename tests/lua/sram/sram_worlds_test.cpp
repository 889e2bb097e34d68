// sram is the main world's: script-thread worlds do not get it, and every
// new main world builds it again over the one process-wide memory.
#include <gtest/gtest.h>

#include "tests/lua/sram/sram_test_kit.h"
#include "tests/support/lua_script_test.h"

namespace {

using luaUnit::testing::makeHeadlessWorld;

TEST(SramWorlds, OnlyTheMainWorldHasTheTable) {
    sram_test::freshMemory();
    auto thread = makeHeadlessWorld("/nonexistent", luaUnit::kThreadWorldMask);
    thread->runString("assert(sram == nil)");
    auto main = makeHeadlessWorld("/nonexistent");
    main->runString("assert(type(sram) == 'table' and sram.CreditFrom.bill == 12)");
}

TEST(SramWorlds, ANewWorldSeesWhatTheLastOneBooked) {
    sram_test::freshMemory();
    {
        auto first = makeHeadlessWorld("/nonexistent");
        first->runString("assert(sram.incCredit(25, sram.CreditFrom.key))");
    }
    auto second = makeHeadlessWorld("/nonexistent");
    second->runString("assert(sram.getCredit() == 25 and sram.statAdmin().hand_in.v == 25)");
}

}  // namespace
