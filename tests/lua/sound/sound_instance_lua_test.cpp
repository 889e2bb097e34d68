// oxy.SoundInstance in a real world: an instance without a channel, the
// stored volume and pitch, pause, stop and fades on the player's clock, and
// when a done handler runs (once at the end, once at the start of the end
// fade, never after stop), what a failing handler does, and a handler whose
// world is gone.
#include <gtest/gtest.h>

#include <string>

#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_player.h"
#include "lua/sound/sound_player_lua.h"
#include "sound_world.h"

namespace sound_lua_test {
namespace {

// Plays the 1000 ms sound and follows one instance through volume changes, pauses, fades and its
// end, counting how often its done handler runs. The handler count adds to a Lua global that
// calls() reads back. Time passes only through frame(), while a natural end is reported by hand
// with the channel's end(). The two are separate, so a test can let the clock run past the sound's
// length without the channel having ended.
class SoundInstanceLua : public SoundWorld {
protected:
    void SetUp() override {
        SoundWorld::SetUp();
        deliver();
        check("long = oxy.ResSound('sfx/long.')\n"
              "calls = 0\n"
              "function count() calls = calls + 1 end");
    }
    // Reads the Lua global and clears the stack again, so it can be called between chunks as often
    // as needed.
    int calls() {
        lua_getglobal(world->state(), "calls");
        const int n = int(lua_tointeger(world->state(), -1));
        lua_settop(world->state(), 0);
        return n;
    }
};

TEST_F(SoundInstanceLua, AnInstanceWithoutAChannelAnswersAndChangesNothing) {
    // Without a channel the playback calls do nothing but return the instance for chaining.
    // setVolume and setPitch still store their values, which the getters give back.
    check("local i = oxy.SoundInstance()\n"
          "assert(not i:isPlaying())\n"
          "assert(i:getDuration() == 0 and math.type(i:getDuration()) == 'integer')\n"
          "assert(i:getPosition() == 0)\n"
          "assert(i:getVolume() == 1.0 and i:getPitch() == 1.0)\n"
          "for _, r in ipairs({i:stop(), i:fadeOut(100), i:pause(), i:pause(100), i:resume(), i:resume(100),\n"
          "                    i:continuePlay(), i:setCoord(1, 2, 3), i:setDoneCallback(count)}) do\n"
          "  assert(rawequal(r, i))\n"
          "end\n"
          "assert(not i:isPlaying() and i:getVolume() == 1.0)\n"
          "assert(rawequal(i:setVolume(0.5), i) and i:getVolume() == 0.5)\n"
          "assert(rawequal(i:setPitch(2), i) and i:getPitch() == 2)");
    EXPECT_EQ(calls(), 0);
}

TEST_F(SoundInstanceLua, VolumeAndPitchReachAPlayingChannel) {
    check("i = long:play()\n"
          "assert(i:isPlaying() and i:getDuration() == 1000)\n"
          "i:setVolume(0.5)\n"
          "i:setPitch(2.0)\n"
          "assert(i:getVolume() == 0.5 and i:getPitch() == 2.0)\n"
          "i:setCoord(1, 2, 3)");
    EXPECT_FLOAT_EQ(system.channel(0).desc.volume, 0.5f);
    EXPECT_FLOAT_EQ(system.channel(0).desc.pitch, 2.0f);
    EXPECT_EQ(system.channel(0).coord, (std::vector<float>{1, 2, 3}));
    // The position is set on the channel with no frame in between, so 250 can come only from the
    // channel and not from elapsed time.
    system.channel(0).position = 250;
    check("assert(i:getPosition() == 250)");
}

TEST_F(SoundInstanceLua, PauseKeepsTheChannelStopReleasesIt) {
    check("i = long:play():setDoneCallback(count)\n"
          "i:pause(0)\n"
          "assert(i:isPlaying())");
    // A paused instance still counts as playing, because it keeps its channel.
    EXPECT_TRUE(system.channel(0).paused);
    check("i:continuePlay()");
    EXPECT_FALSE(system.channel(0).paused);
    check("i:pause():resume()");
    EXPECT_FALSE(system.channel(0).paused);
    check("i:stop() assert(not i:isPlaying())");
    EXPECT_FALSE(system.channel(0).busy);
    // Twice the sound's length, long enough for a late call to show. The handler was set before
    // the stop, which must drop it without running it.
    frame(2000);
    EXPECT_EQ(calls(), 0);
}

TEST_F(SoundInstanceLua, AFadedPauseSilencesThenPausesAndAFadedResumeComesBack) {
    check("i = long:play(oxy.PlayOptions():loop())\n"
          "i:pause(200)");
    // Half of the 200 ms fade gives 0.5. The next 150 ms go past its end, and only then is the
    // channel paused.
    frame(100);
    EXPECT_FLOAT_EQ(system.channel(0).desc.volume, 0.5f);
    frame(150);
    EXPECT_TRUE(system.channel(0).paused);
    check("assert(i:isPlaying()) i:resume(100)");
    // The channel runs again at once but from silence: 50 of 100 ms give 0.5, and 110 ms are past
    // the end of the fade.
    EXPECT_FALSE(system.channel(0).paused);
    EXPECT_FLOAT_EQ(system.channel(0).desc.volume, 0.0f);
    frame(50);
    EXPECT_FLOAT_EQ(system.channel(0).desc.volume, 0.5f);
    frame(60);
    EXPECT_FLOAT_EQ(system.channel(0).desc.volume, 1.0f);
}

TEST_F(SoundInstanceLua, TheEndOfASoundCallsItsHandlerOnce) {
    check("i = long:play()\n"
          "i:setDoneCallback(function() calls = calls + 1 playingInside = i:isPlaying() end)");
    // The sound is still running, so the handler must not have been called yet.
    frame(500);
    EXPECT_EQ(calls(), 0);
    // The channel reports the end. The instance is already not playing when the handler runs,
    // which playingInside carries out of it.
    system.channel(0).end();
    frame(10);
    EXPECT_EQ(calls(), 1);
    check("assert(playingInside == false and not i:isPlaying())");
    // A further second of frames must not call the handler again.
    frame(1000);
    EXPECT_EQ(calls(), 1);
}

TEST_F(SoundInstanceLua, AnEndFadeCallsTheHandlerWhenItStarts) {
    // 1000 ms with a fade-out of 300: the handler at 700, silence at 1000.
    check("i = long:play(oxy.PlayOptions():fade(0, 300))\n"
          "i:setDoneCallback(function() calls = calls + 1 playingInside = i:isPlaying() end)");
    frame(600);
    EXPECT_EQ(calls(), 0);
    // Reaches 700 ms exactly, where the fade starts. The sound can still be heard then, so the
    // handler sees isPlaying as true, unlike at a natural end.
    frame(100);
    EXPECT_EQ(calls(), 1);
    check("assert(playingInside == true)");
    frame(150);
    EXPECT_NEAR(system.channel(0).desc.volume, 0.5f, 0.01f);
    // 600 + 100 + 150 + 160 = 1010 ms, past the end. The instance stops and frees the channel, but
    // the handler has had its one call and doesn't get a second.
    frame(160);
    check("assert(not i:isPlaying())");
    EXPECT_FALSE(system.channel(0).busy);
    EXPECT_EQ(calls(), 1);
}

TEST_F(SoundInstanceLua, PausingDoesNotMoveTheEndFade) {
    check("i = long:play(oxy.PlayOptions():fade(0, 300)):setDoneCallback(count)\n"
          "i:pause()");
    // The sound was paused at its start, yet the handler runs after 700 ms of frames: the moment
    // of the end fade is counted on the player's clock, not by how much was played.
    frame(700);
    EXPECT_EQ(calls(), 1);
}

TEST_F(SoundInstanceLua, WhichEndsCallTheHandler) {
    // A fadeOut(0) calls the handler as a natural end does, while fadeOut(100) ends without
    // calling it, like stop. Both ways of clearing, nil and no argument, leave nothing to call.
    struct Case {
        const char* what;
        const char* actions;  // on i, which plays long with the counting handler
        bool endChannel;      // the channel reports the end afterwards
        int calls;
    } cases[] = {
        {"natural end", "", true, 1},
        {"fadeOut(0)", "i:fadeOut(0)", false, 1},
        {"fadeOut with a length", "i:fadeOut(100)", false, 0},
        {"stop", "i:stop()", false, 0},
        {"looping", "i:stop() i = long:play(oxy.PlayOptions():loop()):setDoneCallback(count)", false, 0},
        // A faded pause has a length of its own and leaves the fade-out's alone.
        {"faded pause, resumed, then the end", "i:pause(50)", true, 1},
        {"handler cleared", "i:setDoneCallback(nil)", true, 0},
        {"handler cleared by no argument", "i:setDoneCallback()", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        check(std::string("calls = 0\n"
                          "i = long:play():setDoneCallback(count)\n") +
              c.actions);
        // Long enough for the 50 ms pause fade and the 100 ms fade-out to be over before the sound
        // is resumed.
        frame(100);
        check("i:resume()");
        // Only a busy channel has an end to report; a stopped or faded-out sound has already given
        // its channel back.
        if (c.endChannel && system.channel(0).busy)
            system.channel(0).end();
        // Runs well past the sound's length, so a late or repeated call would change the count.
        frame(2000);
        EXPECT_EQ(calls(), c.calls);
        // The looping case is still playing here, and its channel has to be free for the next
        // case.
        check("i:stop()");
    }
}

TEST_F(SoundInstanceLua, AHandlerMustBeAFunctionOrNil) {
    check("i = long:play():setDoneCallback(count)");
    // Each value is paired with the Lua type name that the error has to give.
    const std::pair<const char*, const char*> refused[] = {
        {"42", "number"}, {"'f'", "string"}, {"{}", "table"}, {"true", "boolean"}};
    for (const auto& [value, type] : refused) {
        const std::string error = errorOf(std::string("i:setDoneCallback(") + value + ")");
        EXPECT_NE(error.find(std::string("bad argument #1 to 'setDoneCallback' (function expected, got ") + type + ")"),
                  std::string::npos)
            << error;
    }
    // The slot kept the handler given before.
    system.channel(0).end();
    frame(10);
    EXPECT_EQ(calls(), 1);
}

TEST_F(SoundInstanceLua, AHandlerGivenInACoroutineOutlivesIt) {
    // The function is given from inside a coroutine that is then dead and collected. The handler
    // must therefore not depend on that coroutine's Lua state, or the call at the end would use
    // one that is gone.
    check("i = long:play()\n"
          "local co = coroutine.create(function() i:setDoneCallback(function() calls = calls + 1 end) end)\n"
          "assert(coroutine.resume(co))\n"
          "assert(coroutine.status(co) == 'dead')\n"
          "co = nil\n"
          "collectgarbage()");
    system.channel(0).end();
    frame(10);
    EXPECT_EQ(calls(), 1);
}

TEST_F(SoundInstanceLua, AFailingHandlerLeavesTheSoundUpdateWithItsTraceback) {
    // The error has to come straight out of the channel's end() below, so no frame is run.
    check("i = long:play():setDoneCallback(function() error('handler broke') end)");
    try {
        // As the sound system's update hands the end over.
        system.channel(0).end();
        // FAIL leaves the test by returning, not by throwing, so the catch below doesn't take it
        // for the handler's error.
        FAIL() << "the handler's error was lost";
    } catch (const std::exception& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("handler broke"), std::string::npos) << text;
        EXPECT_NE(text.find("stack traceback"), std::string::npos) << text;
    }
}

TEST_F(SoundInstanceLua, WrongReceiversAndArgumentsRaiseTheKitsErrors) {
    // A call with a dot passes the receiver by hand, which is how a wrong one gets in. The calls
    // with a colon use an instance without a channel, so arguments are checked even when there is
    // nothing to play.
    expectErrors({
        {"oxy.SoundInstance.stop(42)", "bad argument #1 to 'stop' (oxy.SoundInstance expected, got number)"},
        {"oxy.SoundInstance.isPlaying(nil)", "bad argument #1 to 'isPlaying' (oxy.SoundInstance expected, got nil)"},
        {"oxy.SoundInstance.getVolume(oxy.PlayOptions())",
         "bad argument #1 to 'getVolume' (oxy.SoundInstance expected, got oxy.PlayOptions)"},
        {"oxy.SoundInstance():fadeOut()", "number expected, got no value"},
        {"oxy.SoundInstance():fadeOut(1.5)", "number has no integer representation"},
        {"oxy.SoundInstance():pause(0.5)", "number has no integer representation"},
        {"oxy.SoundInstance():resume('x')", "number expected, got string"},
        {"oxy.SoundInstance():setVolume()", "number expected, got no value"},
        {"oxy.SoundInstance():setCoord(1, 2)", "number expected, got no value"},
    });
}

TEST_F(SoundInstanceLua, AHandlerOfAReleasedWorldIsNeverCalled) {
    check("i = long:play():setDoneCallback(count)");
    // The player is looked up in the world, so the instance has to be taken from it before the
    // reset below.
    auto* player = world->findClassAs<luaUnit::OxySoundPlayer>("SoundPlayer");
    ASSERT_NE(player, nullptr);
    // Held from outside the world, past the end of its Lua state.
    engine::intrusive_ptr<engine::SoundInstance> kept = player->player()->getInstances().at(0);
    // Ends the Lua state while kept still holds the instance, which must no longer be playing
    // afterwards.
    world.reset();
    EXPECT_FALSE(kept->isPlaying());
    // Reports the end by hand. The handler's function went with the Lua state, so the instance has
    // to come through this without trying to call it.
    kept->onChannelFinished();
    // Lets the instance go here, so that its release too happens without the world.
    kept = nullptr;
}

}  // namespace
}  // namespace sound_lua_test
