// The platform values are filled once, at the first call, and keep the
// variant number of that moment.
#include <gtest/gtest.h>

#include "base/platform_values.h"
#include "base/vek_params.h"

namespace {

TEST(PlatformValues, FilledOnceFromTheStoreOfTheFirstCall) {
    auto store = std::make_shared<base::VekParams>();
    store->setString("ver_type", "7");
    base::VekParams::setCurrent(store);
    EXPECT_EQ(base::getPlatformSystemType(), 7);
    EXPECT_EQ(base::getPlatformSystem(), 3);
    EXPECT_EQ(base::getPlatformSystemName(), "linux-x64");

    auto rebuilt = std::make_shared<base::VekParams>();
    rebuilt->setString("ver_type", "2");
    base::VekParams::setCurrent(rebuilt);
    EXPECT_EQ(base::getPlatformSystemType(), 7);
    base::VekParams::setCurrent(nullptr);
    EXPECT_EQ(base::getPlatformSystemType(), 7);
}

}  // namespace
