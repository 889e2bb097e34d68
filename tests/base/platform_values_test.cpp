// The platform values are filled once, at the first call, and keep the
// variant number of that moment.
#include <gtest/gtest.h>

#include "base/platform_values.h"
#include "base/vek_params.h"

namespace {

TEST(PlatformValues, FilledOnceFromTheStoreOfTheFirstCall) {
    auto store = std::make_shared<VekParams>();
    store->setString("ver_type", "7");
    VekParams::setCurrent(store);
    EXPECT_EQ(getPlatformSystemType(), 7);
    EXPECT_EQ(getPlatformSystem(), 3);
    EXPECT_EQ(getPlatformSystemName(), "linux-x64");

    auto rebuilt = std::make_shared<VekParams>();
    rebuilt->setString("ver_type", "2");
    VekParams::setCurrent(rebuilt);
    EXPECT_EQ(getPlatformSystemType(), 7);
    VekParams::setCurrent(nullptr);
    EXPECT_EQ(getPlatformSystemType(), 7);
}

}  // namespace
