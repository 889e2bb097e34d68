// oxy.SoundPlayer and oxy.getSoundPlayer: one player per world, its play
// with the given or the default options, the channel pool running out, the
// list of what plays, and the release of the world.
#include <gtest/gtest.h>

#include <string>

#include "engine/sound/sound_player.h"
#include "lua/world/lua_instance.h"
#include "lua/sound/sound_player_lua.h"
#include "sound_world.h"
#include "tests/support/stdout_capture.h"

namespace sound_lua_test {
namespace {

// Delivers the bundle before the chunk makes its two globals, long (1000 ms on the fake system)
// and short (100 ms). They live in the fixture's own world, so a test that makes another world has
// to create its sounds again there.
class SoundPlayerLua : public SoundWorld {
protected:
    explicit SoundPlayerLua(int channels = 16) : SoundWorld(channels) {}
    void SetUp() override {
        SoundWorld::SetUp();
        deliver();
        check("long = oxy.ResSound('sfx/long.')\n"
              "short = oxy.ResSound('sfx/short.')");
    }
    // The native player behind the binding. The lookup is dereferenced unchecked, so call this
    // only while the world is held, not after world.reset().
    engine::SoundPlayer& player() { return *world->findClassAs<luaUnit::OxySoundPlayer>("SoundPlayer")->player(); }
};

TEST_F(SoundPlayerLua, EveryValueStandsForTheWorldsOnePlayer) {
    // rawequal shows that two calls give two distinct Lua values. Both plays still land in the one
    // instance list counted below, so the state sits in the player and not in the Lua value.
    check("local a, b = oxy.getSoundPlayer(), oxy.getSoundPlayer()\n"
          "assert(not rawequal(a, b))\n"
          "first, second = a:play(long), b:play(long)\n"
          "assert(first:isPlaying() and second:isPlaying())");
    ASSERT_EQ(player().getInstances().size(), 2u);
    // Two instances, two channels.
    EXPECT_TRUE(system.channel(0).busy);
    EXPECT_TRUE(system.channel(1).busy);
}

TEST_F(SoundPlayerLua, WrongArgumentsPlayNothing) {
    // The last case calls with a dot instead of a colon, so long lands in the place of self and
    // the complaint is about argument #1.
    expectErrors({
        {"oxy.getSoundPlayer():play(nil)", "expect userdata, got nil"},
        {"oxy.getSoundPlayer():play()", "expect userdata, got no value"},
        {"oxy.getSoundPlayer():play(oxy.PlayOptions())", "class<oxy.ResSound> expected, got class<oxy.PlayOptions>"},
        {"oxy.getSoundPlayer():play(long, 5)", "expect userdata, got number"},
        {"oxy.getSoundPlayer():play(long, long)", "class<oxy.PlayOptions> expected, got class<oxy.ResSound>"},
        {"oxy.getSoundPlayer().play(long, long)", "bad argument #1 to 'play' (oxy.SoundPlayer expected, got oxy.ResSound)"},
    });
    EXPECT_TRUE(player().getInstances().empty());
}

TEST_F(SoundPlayerLua, ThePlayerHasNoConstructor) {
    EXPECT_NE(errorOf("oxy.SoundPlayer()"), "");
}

class SoundPlayerOneChannel : public SoundPlayerLua {
protected:
    SoundPlayerOneChannel() : SoundPlayerLua(1) {}
};

TEST_F(SoundPlayerOneChannel, WithoutAFreeChannelTheInstanceNeverSounds) {
    // The capture has to stand before the chunk runs, because the message about the missing
    // channel is written during the second play.
    test_support::StdoutCapture log;
    check("first = long:play()\n"
          "second = short:play():setDoneCallback(function() error('never') end)\n"
          "assert(first:isPlaying() and not second:isPlaying())");
    EXPECT_TRUE(log.contains("sound play: no free channels")) << log.text();
    // The instance that got no channel is listed all the same, which makes two. The next frame
    // takes the count down to one, although the test has ended no channel.
    EXPECT_EQ(player().getInstances().size(), 2u);
    frame(10);
    EXPECT_EQ(player().getInstances().size(), 1u);
}

TEST_F(SoundPlayerLua, AnEndedInstanceLeavesTheListAtTheNextFrame) {
    check("i = short:play()");
    // Ending the channel does not touch the player's list: the count stays at 1 until frame() runs
    // the player's update, which removes the instance.
    system.channel(0).end();
    EXPECT_EQ(player().getInstances().size(), 1u);
    frame(10);
    EXPECT_TRUE(player().getInstances().empty());
    check("assert(not i:isPlaying())");
}

TEST_F(SoundPlayerLua, ReleasingTheWorldStopsItsSoundsWithoutHandlers) {
    check("for n = 1, 3 do long:play():setDoneCallback(function() error('called at release') end) end");
    // The fake system belongs to the fixture and outlives the world, so its channels can still be
    // read after this. The reset in TearDown then finds an empty pointer and does nothing.
    world.reset();
    for (int n = 0; n < 3; ++n)
        EXPECT_FALSE(system.channel(n).busy) << n;
}

TEST_F(SoundPlayerLua, TheHostsFrameStepAdvancesTheFades) {
    // The world as the host holds it, which finds its player by name.
    LuaInstance host(luaUnit::kMainWorldMask);
    ASSERT_NE(dynamic_cast<luaUnit::OxySoundPlayer*>(host.soundPlayer()), nullptr);
    host.context()->runString("calls = 0\n"
                              "oxy.getSoundPlayer():play(oxy.ResSound('sfx/long.'), oxy.PlayOptions():fade(0, 300))\n"
                              "  :setDoneCallback(function() calls = calls + 1 end)");
    // Seven steps of 100 ms make 700 ms, less than the sound's 1000, and the test ends no channel
    // itself. The handler's call therefore has to come out of host.update(), and a count of
    // exactly 1 also rules out a repeat.
    for (int ms = 0; ms < 700; ms += 100) {
        clock.advance(100);
        host.update();
    }
    lua_getglobal(host.state(), "calls");
    EXPECT_EQ(lua_tointeger(host.state(), -1), 1);
    lua_settop(host.state(), 0);
}

}  // namespace
}  // namespace sound_lua_test
