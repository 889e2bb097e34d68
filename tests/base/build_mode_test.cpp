// The `build` setting's one decoding: every text the host and the script
// libraries tell apart, and the store's absence.
#include "base/build_mode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/vek_params.h"

namespace {

TEST(BuildMode, EachTextGivesItsMode) {
    const struct {
        const char* chunk;
        base::BuildMode mode;
        bool runsBundle;
        bool collectsBundle;
    } cases[] = {
        {"", base::BuildMode::Run, true, false},
        {"build = ''", base::BuildMode::Run, true, false},
        {"build = 'debug'", base::BuildMode::Debug, false, false},
        {"build = 'html'", base::BuildMode::Html, false, true},
        {"build = 'host'", base::BuildMode::Host, false, true},
        {"build = 'HTML'", base::BuildMode::Other, false, false},
        {"build = 1", base::BuildMode::Other, false, false},
    };
    for (const auto& c : cases) {
        auto store = std::make_shared<base::VekParams>();
        ASSERT_TRUE(store->runChunk(c.chunk)) << c.chunk;
        const base::BuildMode mode = base::buildMode(store);
        EXPECT_EQ(mode, c.mode) << c.chunk;
        EXPECT_EQ(base::runsBundle(mode), c.runsBundle) << c.chunk;
        EXPECT_EQ(base::collectsBundle(mode), c.collectsBundle) << c.chunk;
    }
    EXPECT_EQ(base::buildMode(nullptr), base::BuildMode::Run);
}

}  // namespace
