// Starts every x_board script without a board and on a blank memory, so
// that no script sees what another one left.
#include <gtest/gtest.h>

#include "tests/lua/board/board_test_kit.h"

namespace {

class CleanStart : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { board_test::cleanStart(); }
    void OnTestEnd(const testing::TestInfo&) override { board_test::cleanStart(); }
};

const bool kInstalled = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new CleanStart);
    return true;
}();

}  // namespace
