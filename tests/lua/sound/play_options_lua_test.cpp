// oxy.PlayOptions as a play sees it: each setter chain against the channel
// description the sound starts with, the errors of bad arguments (which
// leave the value as it was), and the copy that a play takes.
#include <gtest/gtest.h>

#include <string>

#include "sound_world.h"

namespace sound_lua_test {
namespace {

// Plays one delivered sound from Lua under many option values and compares what the sound system's
// channel 0 was told. SetUp brings the bundle's files in before any play, and leaves the resource
// in the global snd for the tests. The table tests go through playWith, which starts and stops a
// play and hands back its channel description. The fade, loop and copy tests leave their sound
// running and read channel 0 directly, moving time only with frame().
class PlayOptionsLua : public SoundWorld {
protected:
    // The delivery has to come after the base set-up and before the first play. snd is a Lua
    // global because later chunks use it, where a local would be out of reach.
    void SetUp() override {
        SoundWorld::SetUp();
        deliver();
        check("snd = oxy.ResSound('sfx/long.')");
    }
    // Plays with the options the expression gives and stops again; the
    // channel keeps the description of that play.
    engine::ChannelPlayDesc playWith(const std::string& options) {
        // The assert on isPlaying proves that this play really started, so the description read
        // below can't be one left from an earlier case. Stopping it gives the channel back for the
        // next play.
        check("local i = oxy.getSoundPlayer():play(snd, " + options + ")\n"
              "assert(i:isPlaying())\n"
              "i:stop()");
        return system.channel(0).desc;
    }
};

// Zero and negative volumes differ: volume(0) stays 0 and is silent, while -1 and -0.25 both end
// at 1.0, as if no volume had been set. The last row sets everything in one chain, which shows
// that no setter undoes another.
TEST_F(PlayOptionsLua, EachSetterReachesTheChannel) {
    struct Case {
        const char* options;
        float pitch, volume;
        bool paused, looped;
        int seek;
    } cases[] = {
        {"oxy.PlayOptions()", 1.0f, 1.0f, false, false, 0},
        {"nil", 1.0f, 1.0f, false, false, 0},
        {"oxy.PlayOptions():loop()", 1.0f, 1.0f, false, true, 0},
        {"oxy.PlayOptions():pitch(2)", 2.0f, 1.0f, false, false, 0},
        {"oxy.PlayOptions():volume(0.5)", 1.0f, 0.5f, false, false, 0},
        {"oxy.PlayOptions():volume(0)", 1.0f, 0.0f, false, false, 0},
        {"oxy.PlayOptions():volume(-1)", 1.0f, 1.0f, false, false, 0},
        {"oxy.PlayOptions():volume(-0.25)", 1.0f, 1.0f, false, false, 0},
        // A fade-in starts the channel silent.
        {"oxy.PlayOptions():fade(500, 0)", 1.0f, 0.0f, false, false, 0},
        {"oxy.PlayOptions():fade(0, 300)", 1.0f, 1.0f, false, false, 0},
        {"oxy.PlayOptions():pause()", 1.0f, 1.0f, true, false, 0},
        {"oxy.PlayOptions():seek(250)", 1.0f, 1.0f, false, false, 250},
        {"oxy.PlayOptions():loop():volume(0.5):pitch(0.5):seek(7):pause()", 0.5f, 0.5f, true, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const engine::ChannelPlayDesc desc = playWith(c.options);
        EXPECT_FLOAT_EQ(desc.pitch, c.pitch);
        EXPECT_FLOAT_EQ(desc.volume, c.volume);
        EXPECT_EQ(desc.paused, c.paused);
        EXPECT_EQ(desc.looped, c.looped);
        EXPECT_EQ(desc.seek, c.seek);
    }
}

TEST_F(PlayOptionsLua, FadeTimesRunOnThePlayersClock) {
    check("fading = oxy.getSoundPlayer():play(snd, oxy.PlayOptions():fade(500, 300))");
    EXPECT_FLOAT_EQ(system.channel(0).desc.volume, 0.0f);
    // The fade-in lasts 500 ms, so 250 ms gives 250 / 500 = 0.5 and the next 250 ms reach full
    // volume.
    frame(250);
    EXPECT_FLOAT_EQ(system.channel(0).desc.volume, 0.5f);
    frame(250);
    EXPECT_FLOAT_EQ(system.channel(0).desc.volume, 1.0f);
    // The fade-out starts 300 ms before the end of the 1000 ms sound.
    frame(200);
    EXPECT_FLOAT_EQ(system.channel(0).desc.volume, 1.0f);
    // The clock now stands at 500 + 200 + 150 = 850 ms, with 150 of the fade-out's 300 ms left,
    // hence about 0.5.
    frame(150);
    EXPECT_NEAR(system.channel(0).desc.volume, 0.5f, 0.01f);
    // At 1050 ms the fade-out is over. No end is reported by the channel here, so the fade alone
    // has to finish the instance.
    frame(200);
    check("assert(not fading:isPlaying())");
}

TEST_F(PlayOptionsLua, ALoopingSoundHasNoEndFade) {
    check("looping = oxy.getSoundPlayer():play(snd, oxy.PlayOptions():loop():fade(0, 300))");
    // 1200 ms in all, past both 700, where the fade of a sound played once would start, and 1000,
    // where it would end.
    for (int i = 0; i < 12; ++i)
        frame(100);
    EXPECT_FLOAT_EQ(system.channel(0).desc.volume, 1.0f);
    check("assert(looping:isPlaying())");
}

TEST_F(PlayOptionsLua, SettersReturnTheSameValue) {
    // The last assert keeps the others meaningful: if the constructor handed out one shared
    // object, rawequal would hold whatever the setters returned.
    check("local o = oxy.PlayOptions()\n"
          "for _, r in ipairs({o:loop(), o:pitch(1), o:volume(1), o:fade(1, 2), o:pause(), o:seek(3)}) do\n"
          "  assert(rawequal(r, o))\n"
          "end\n"
          "assert(not rawequal(oxy.PlayOptions(), oxy.PlayOptions()))");
}

TEST_F(PlayOptionsLua, BadArgumentsRaiseAndChangeNothing) {
    struct Case {
        const char* call;
        const char* text;
    } cases[] = {
        {"o:fade(500)", "number expected, got no value"},
        {"o:fade(1.5, 0)", "number has no integer representation"},
        {"o:fade(0, 'x')", "number expected, got string"},
        {"o:seek(2.5)", "number has no integer representation"},
        {"o:seek()", "number expected, got no value"},
        {"o:pitch()", "number expected, got no value"},
        {"o:volume({})", "number expected, got table"},
        {"o.loop(42)", "bad argument #1 to 'loop' (oxy.PlayOptions expected, got number)"},
        {"o.volume(nil, 1)", "bad argument #1 to 'volume' (oxy.PlayOptions expected, got nil)"},
        {"o.pause(oxy.SoundInstance())", "bad argument #1 to 'pause' (oxy.PlayOptions expected, got oxy.SoundInstance)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // A new value for each case, global because the failing call and the play after it each
        // reach it from another chunk.
        check("o = oxy.PlayOptions()");
        const std::string error = errorOf(c.call);
        EXPECT_NE(error.find(c.text), std::string::npos) << error;
        // Still the defaults: no fade-in, full volume, no seek.
        const engine::ChannelPlayDesc desc = playWith("o");
        // A half-applied call would show here: had fade(500) stored its first argument before
        // failing on the missing second, the channel would start at 0 instead of 1.
        EXPECT_FLOAT_EQ(desc.volume, 1.0f);
        EXPECT_EQ(desc.seek, 0);
    }
}

TEST_F(PlayOptionsLua, APlayTakesACopy) {
    check("local o = oxy.PlayOptions():volume(0.5)\n"
          "local i = oxy.getSoundPlayer():play(snd, o)\n"
          "o:volume(0.1):loop()\n"
          "assert(i:getVolume() == 0.5)");
    // The later volume(0.1) and loop() changed only o; the running play still has 0.5 and no loop.
    EXPECT_FLOAT_EQ(system.channel(0).desc.volume, 0.5f);
    EXPECT_FALSE(system.channel(0).desc.looped);
}

}  // namespace
}  // namespace sound_lua_test
