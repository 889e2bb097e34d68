#include "script/cookie_save_order.h"

#include <gtest/gtest.h>

namespace {

using script::laterSave;
using script::StoreSave;

StoreSave file(uint32_t count, time_t second, long nanosecond = 0) { return {true, count, {second, nanosecond}}; }
const StoreSave kMissing{};

struct OrderCase {
    const char* name;
    StoreSave earlier;
    StoreSave own;
    bool earlierIsLater;
};

// The earlier identity's file against the installation's own, as a build
// run from the staging folder finds them.
TEST(CookieSaveOrder, TheLastSaveIsTold) {
    const OrderCase cases[] = {
        {"counts decide over times", file(7, 100), file(6, 200), true},
        {"counts decide over times, the other way", file(6, 200), file(7, 100), false},
        // A payload at the size limit is sealed without a count: the
        // counted file of the other identity is older than it.
        {"own saved at the limit after a counted earlier file", file(9, 100), file(0, 200), false},
        {"earlier saved at the limit after a counted own file", file(0, 200), file(9, 100), true},
        {"two files of builds that seal no count", file(0, 100, 5), file(0, 100, 4), true},
        {"two files of builds that seal no count, the other way", file(0, 100), file(0, 101), false},
        {"a counted file beside an older build's", file(3, 100), file(0, 50), true},
        {"equal counts (the top of the range) go by time", file(UINT32_MAX, 100), file(UINT32_MAX, 101), false},
        {"the earlier file alone", file(0, 1), kMissing, true},
        {"the own file alone", kMissing, file(1, 1), false},
        {"neither file", kMissing, kMissing, false},
    };
    for (const OrderCase& c : cases)
        EXPECT_EQ(laterSave(c.earlier, c.own), c.earlierIsLater) << c.name;
}

}  // namespace
