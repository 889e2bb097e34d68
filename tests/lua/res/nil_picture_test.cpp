// A picture given as nil to a constructor that takes one (a table index out
// of range, a resource name looked up wrong) is said once at the script's
// place; no argument at all, and a real picture value, say nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/log_capture.h"
#include "tests/support/lua_script_test.h"

namespace {

struct PictureCall {
    const char* call;     // the constructor as a script calls it
    const char* picture;  // a picture value it takes at once; null: none without a loaded resource
};

class NilPicture : public ::testing::TestWithParam<PictureCall> {
protected:
    // Runs `body` as the game's script "/games/slot/main.lua"; the warning
    // names that file and line 2.
    std::string run(const std::string& body) {
        test_support::LogCapture log;
        auto world = luaUnit::testing::makeHeadlessWorld(VEK_RES_SCRIPTS);
        world->runChunk("/games/slot/main.lua", "local symbols = {}\nlocal made = " + body + "\n", false);
        return log.text();
    }
};

TEST_P(NilPicture, NilIsOneWarningAtTheScriptsPlace) {
    const std::string call = GetParam().call;
    const std::string text = run(call + "(symbols[7])");
    // The place as the world's own errors give it.
    const std::string line =
        "[string \"/games/slot/main.lua\"]:2: " + call + " was given nil for its picture: it shows nothing";
    ASSERT_TRUE(text.find(line) != std::string::npos) << "[" << text << "]";
    EXPECT_EQ(text.find(line), text.rfind(line)) << "said once: " << text;
}

TEST_P(NilPicture, NoArgumentOrAPictureValueSaysNothing) {
    const std::string call = GetParam().call;
    EXPECT_EQ(run(call + "()").find("was given nil"), std::string::npos);
    if (GetParam().picture)
        EXPECT_EQ(run(call + "(" + GetParam().picture + ")").find("was given nil"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Constructors, NilPicture,
                         ::testing::Values(PictureCall{"oxy.Sprite", "oxy.AnimFrame()"},
                                           PictureCall{"oxy.Box9Sprite", "oxy.AnimFrame()"},
                                           PictureCall{"oxy.MaskedSprite", "oxy.AnimFrame()"},
                                           PictureCall{"oxy.Button", "oxy.AnimFrame()"},
                                           PictureCall{"oxy.ProgressBar", "oxy.AnimFrame()"},
                                           PictureCall{"oxy.AnimFrame", nullptr}),
                         [](const ::testing::TestParamInfo<PictureCall>& info) {
                             return std::string(info.param.call).substr(4);
                         });

}  // namespace
