// The operator's page (docs/operator.md) names the settings that point a
// terminal at its servers as the parameter store reads them.
#include <gtest/gtest.h>

#include <string>

#include "base/vek_params.h"
#include "tests/support/manual_blocks.h"

namespace {

TEST(BaseManualExamples, TheServersOfTheOperatorsPageAreTheStoresBaseLocationAndBackOfficeUrl) {
    base::VekParams params;
    std::string error;
    ASSERT_TRUE(params.runChunk(test_support::manualBlock("operator.md", "operator-servers"), &error)) << error;
    bool local = true;
    EXPECT_EQ(params.getHiddenLocation(false, &local, 0), "https://games.example.com/terminal");
    EXPECT_FALSE(local);
    EXPECT_EQ(params.getServerUrlTemplate(0), "https://office.example.com/vlt/%s");
}

}  // namespace
