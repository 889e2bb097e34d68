// oxy.ResSound in a real world: one object per bundle item, names resolved
// against the calling script, the lookup key, the bundle's length before
// delivery, the options kept on the resource and how a play combines them,
// refused items and arguments, and the worlds that have no such classes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "sound_world.h"
#include "tests/support/lua_script_test.h"
#include "tests/support/stdout_capture.h"

namespace sound_lua_test {
namespace {

// Makes sound resources by name in a Lua world, plays them and checks the errors, the channel
// descriptions and the counts of sounds made. A resource can be made before deliver(), but a play
// needs the delivered file, so most tests deliver first. Some tests replace the world while the
// sound system and the files stay, to show what outlives a world. The last test stands outside the
// fixture, since it only looks at which names exist.
class ResSoundLua : public SoundWorld {};

TEST_F(ResSoundLua, OneObjectPerItemWhateverTheSpellingOfItsName) {
    deliver();
    // The four values are different Lua objects, so a's volume can reach the others only through
    // something they share behind them. The differing stream arguments, true and false, don't
    // split it either.
    check("local a = oxy.ResSound('sfx/long.', true)\n"
          "local b = oxy.ResSound('sfx/long.', false)\n"
          "local c = oxy.ResSound('sfx/./x/../long.')\n"
          "local d = oxy.ResSound('/sfx//long.')\n"
          "a:setVolume(0.25)\n"
          "for _, other in ipairs({b, c, d}) do\n"
          "  assert(not rawequal(a, other))\n"
          "  other:play(oxy.PlayOptions():volume(1)):stop()\n"
          "end");
    // Each play multiplied by the volume that a set on the shared object.
    EXPECT_FLOAT_EQ(system.channel(0).desc.volume, 0.25f);
}

TEST_F(ResSoundLua, ANameIsResolvedAgainstTheCallingScript) {
    // The folder has to exist first, since opening an output stream doesn't create it. The stream
    // on the next line is a temporary, so the script is written out and closed before runFile
    // reads it.
    std::filesystem::create_directories(tree.root + "/work/sfx");
    std::ofstream(tree.root + "/work/sfx/play.lua") << "return oxy.ResSound('short.'):getDuration()";
    world->runFile("/sfx/play.lua", true);
    // The script asks for 'short.' without its folder; only resolving it from /sfx/play.lua finds
    // the item. Its return value is left on top of the stack, and a failed lookup would not give
    // this length.
    EXPECT_EQ(lua_tointeger(world->state(), -1), kShortMs);
    // Empties the stack of the script's result, so that nothing is left behind for later calls.
    lua_settop(world->state(), 0);
}

// The key is the name with 'ogg' appended: 'sfx/long' becomes 'sfx/longogg', and 'sfx/long.ogg'
// becomes 'sfx/long.oggogg'. This is why the working names in these tests end in a dot.
TEST_F(ResSoundLua, TheKeyIsTheNameAndOggWithNothingBetween) {
    // Has to be in place before the first failing call, because the message is expected on
    // standard output as well as in the error.
    test_support::StdoutCapture log;
    // The error names the call as the script wrote it and what was looked for.
    EXPECT_EQ(errorOf("oxy.ResSound('sfx/long')"), "oxy.ResSound(\"sfx/long\"): resource 'sfx/longogg' not found");
    EXPECT_TRUE(log.contains("resource 'sfx/longogg' not found")) << log.text();
    EXPECT_EQ(errorOf("oxy.ResSound('sfx/long.ogg', true)"),
              "oxy.ResSound(\"sfx/long.ogg\", true): resource 'sfx/long.oggogg' not found");
    // Numbers are names too.
    EXPECT_EQ(errorOf("oxy.ResSound(42)"), "oxy.ResSound(\"42\"): resource '42ogg' not found");
    EXPECT_TRUE(log.contains("resource '42ogg' not found")) << log.text();
}

TEST_F(ResSoundLua, BeforeDeliveryTheLengthIsKnownAndPlayingRaises) {
    check("snd = oxy.ResSound('sfx/long.')\n"
          "assert(snd:getDuration() == " + std::to_string(kLongBundleMs) + ")\n"
          "assert(math.type(snd:getDuration()) == 'integer')");
    // The resource itself was made without an error; only the play is refused while the file is
    // missing.
    EXPECT_EQ(errorOf("snd:play()"), "no sound resource 'sfx/long.ogg': its file has not arrived yet");
    deliver();
    // The same snd plays after the delivery, with no need to make it again. The instance's length
    // is checked against kLongMs, where the resource above gave kLongBundleMs.
    check("local i = snd:play()\n"
          "assert(i:isPlaying() and i:getDuration() == " + std::to_string(kLongMs) + ")");
}

TEST_F(ResSoundLua, ADeliveredItemGivesAReadySoundInANewWorld) {
    check("oxy.ResSound('sfx/short.')");
    deliver();
    // The reset destroys the old world before the new one is built; a plain assignment would build
    // the new one first. There is no second deliver(), so the readiness has to come from what
    // outlasts the world.
    world.reset();
    world = luaUnit::testing::makeHeadlessWorld(tree.root + "/work");
    check("assert(oxy.ResSound('sfx/short.'):play():isPlaying())");
}

TEST_F(ResSoundLua, ASoundNoScriptHoldsGivesItsSamplesBackAndIsMadeAgainToPlay) {
    deliver();
    // Delivery alone makes no sound; the first play below raises the count to 1.
    EXPECT_EQ(system.soundsMade, 0) << "made at its arrival";
    check("snd = oxy.ResSound('sfx/long.') inst = snd:play()");
    EXPECT_EQ(system.soundsMade, 1);
    // Ended, but the script holds the resource and the instance: kept.
    system.channel(0).end();
    frame(10);
    // The collection finds nothing to free while the globals snd and inst hold their objects, so
    // the second play reuses the sound and the count stays at 1.
    check("collectgarbage() snd:play():stop()");
    frame(10);
    EXPECT_EQ(system.soundsMade, 1);
    // Nothing holds it but the world's collection: the next frame lets it go,
    // and the next play makes it again from the bytes the bundle kept.
    check("snd = nil inst = nil collectgarbage() collectgarbage()");
    // Lua finalizes an object in one collection and frees it in a later one, hence the two above.
    // The sound is let go in the frame, so without this line the next play might still find it and
    // the count would not reach 2.
    frame(10);
    check("assert(oxy.ResSound('sfx/long.'):play():isPlaying())");
    EXPECT_EQ(system.soundsMade, 2);
}

TEST_F(ResSoundLua, AStreamedSoundIsMadeToStream) {
    deliver();
    check("assert(oxy.ResSound('sfx/long.', true):play():isPlaying())");
    // Streamed sounds have a counter of their own, so checking both shows that the flag given to
    // the constructor replaced the ordinary way and did not add to it.
    EXPECT_EQ(system.streamedSoundsMade, 1);
    EXPECT_EQ(system.soundsMade, 0);
}

TEST_F(ResSoundLua, PlayingADamagedSoundNamesItsPathAndTheFile) {
    const loader_test::TestItem damaged = soundBundle().items[0];
    std::vector<uint8_t> bytes = damaged.cacheFile();
    // An exclusive or with a nonzero value always changes the byte, whatever it was, so the file
    // surely differs from the intact one. It is written before the script asks for the sound.
    bytes.back() ^= 0x5A;
    loader_test::writeHostFile(tree.bundles + "/" + damaged.cacheName(), bytes);
    test_support::StdoutCapture log;
    check("snd = oxy.ResSound('sfx/long.')");
    deliver();
    // The same reason appears in three places: after the path in the play's error, in the log
    // line, and in the constructor's error in the new world.
    const std::string refusal = "resource file '" + damaged.cacheName() + "' is missing or damaged";
    EXPECT_EQ(errorOf("snd:play()"), "no sound resource 'sfx/long.ogg': " + refusal);
    EXPECT_TRUE(log.contains("'sfx/long.ogg' stays empty: " + refusal)) << log.text();
    // Asked for after the refusal (by a new world), the error names it too.
    world.reset();
    world = luaUnit::testing::makeHeadlessWorld(tree.root + "/work");
    EXPECT_EQ(errorOf("oxy.ResSound('sfx/long.')"), "'sfx/long.ogg': " + refusal);
}

TEST_F(ResSoundLua, WithoutASoundSystemEveryPlayRaises) {
    // Set before the delivery and the first play, so no sound can have been made earlier.
    system.hasDevice = false;
    deliver();
    check("snd = oxy.ResSound('sfx/long.')");
    for (int n = 0; n < 2; ++n)
        EXPECT_EQ(errorOf("snd:play()"), "no sound resource 'sfx/long.ogg'");
    // The same snd plays once the device is back, so the two failures before must not have been
    // kept as a final state.
    system.hasDevice = true;
    check("assert(snd:play():isPlaying())");
}

TEST_F(ResSoundLua, APlayMultipliesItsVolumeByTheKeptOne) {
    deliver();
    // The channel gets kept volume times play volume: 0.5 * 0.8 = 0.4. A kept -3 counts as not
    // set, so 0.5 stays 0.5, while a kept 0 is a real volume and silences the play.
    struct Case {
        const char* kept;  // a setVolume call, or nothing
        const char* play;
        float volume;
    } cases[] = {
        {"", "snd:play()", 1.0f},
        {"snd:setVolume(0.5)", "snd:play()", 0.5f},
        {"snd:setVolume(0.5)", "snd:play(oxy.PlayOptions():volume(0.8))", 0.4f},
        {"snd:setVolume(0.5)", "snd:play(oxy.PlayOptions())", 0.5f},
        {"", "snd:play(oxy.PlayOptions())", 1.0f},
        {"", "snd:play(nil)", 1.0f},
        {"snd:setVolume(-3)", "snd:play(oxy.PlayOptions():volume(0.5))", 0.5f},
        {"snd:setVolume(0)", "snd:play(oxy.PlayOptions():volume(0.5))", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kept) + " " + c.play);
        // A fresh world, so that nothing is kept from the case before.
        world = luaUnit::testing::makeHeadlessWorld(tree.root + "/work");
        // i and result are globals so that the C++ lines below and the later stop can reach them.
        // An empty kept part leaves just a blank line in the chunk.
        check(std::string("snd = oxy.ResSound('sfx/long.')\n") + c.kept + "\n" + "i = " + c.play + "\n" +
              "assert(i:isPlaying())\n"
              "result = i:getVolume()");
        lua_getglobal(world->state(), "result");
        EXPECT_FLOAT_EQ(float(lua_tonumber(world->state(), -1)), c.volume);
        lua_settop(world->state(), 0);
        // The product is checked twice, as the instance reports it and as the channel received it.
        EXPECT_FLOAT_EQ(system.channel(0).desc.volume, c.volume);
        check("i:stop()");
    }
}

TEST_F(ResSoundLua, KeptOptionsPlayOnlyThroughTheResourcesOwnPlayWithoutOptions) {
    deliver();
    // None of the three plays is stopped, so each keeps its channel and they can be compared side
    // by side on channels 0, 1 and 2.
    check("snd = oxy.ResSound('sfx/long.')\n"
          "assert(rawequal(snd:setOptions(oxy.PlayOptions():loop():seek(5):volume(0.5)), snd))\n"
          "snd:play()\n"
          "snd:play(oxy.PlayOptions())\n"
          "oxy.getSoundPlayer():play(snd)");
    // The first play takes all kept options, with the volume applied once (0.5, not 0.25). The
    // second brings its own options, so loop and seek are dropped, but the kept volume still
    // multiplies: 1 * 0.5. The player's own play uses nothing kept.
    struct Expected {
        bool looped;
        int seek;
        float volume;
    } plays[] = {{true, 5, 0.5f}, {false, 0, 0.5f}, {false, 0, 1.0f}};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(system.channel(n).desc.looped, plays[n].looped);
        EXPECT_EQ(system.channel(n).desc.seek, plays[n].seek);
        EXPECT_FLOAT_EQ(system.channel(n).desc.volume, plays[n].volume);
    }
}

TEST_F(ResSoundLua, GetOptionsGivesACopyOfTheDefaults) {
    deliver();
    // Changing o must not reach the resource: the second getOptions has to give untouched
    // defaults, or the play would loop at 0.1.
    check("snd = oxy.ResSound('sfx/long.')\n"
          "local o = snd:getOptions()\n"
          "o:loop():volume(0.1)\n"
          "i = oxy.getSoundPlayer():play(snd, snd:getOptions())");
    const engine::ChannelPlayDesc& desc = system.channel(0).desc;
    EXPECT_FLOAT_EQ(desc.pitch, 1.0f);
    EXPECT_FLOAT_EQ(desc.volume, 1.0f);
    EXPECT_FALSE(desc.looped);
    EXPECT_FALSE(desc.paused);
    EXPECT_EQ(desc.seek, 0);
    check("assert(i:isPlaying())");
}

TEST_F(ResSoundLua, WhatIsNotASoundAndBadArgumentsRaise) {
    deliver();
    check("snd = oxy.ResSound('sfx/long.')");
    expectErrors({
        {"oxy.ResSound('font.')", "resource 'font.ogg' is a bitmap font, not a sound"},
        {"oxy.ResSound({})", "string expected, got table"},
        {"oxy.ResSound()", "string expected, got no value"},
        {"snd:setVolume('x')", "number expected, got string"},
        {"snd:setOptions()", "expect userdata, got no value"},
        {"snd:setOptions(42)", "expect userdata, got number"},
        {"snd:setOptions(oxy.SoundInstance())", "class<oxy.PlayOptions> expected, got class<oxy.SoundInstance>"},
        {"snd:play(snd)", "class<oxy.PlayOptions> expected, got class<oxy.ResSound>"},
        {"oxy.ResSound.getDuration(oxy.PlayOptions())", "bad argument #1 to 'getDuration' (oxy.ResSound expected, got oxy.PlayOptions)"},
        {"oxy.ResSound.play('x')", "bad argument #1 to 'play' (oxy.ResSound expected, got string)"},
    });
    // The refused plays must not have started anything before they raised.
    EXPECT_FALSE(system.channel(0).busy);
}

TEST(SoundClassesInWorlds, OnlyTheMainWorldHasThem) {
    const char* names = "local names = {'ResSound', 'SoundInstance', 'SoundPlayer', 'PlayOptions', 'SoundSystem',\n"
                        "               'getSoundPlayer'}\n";
    // A thread world may have no oxy table at all, and the (oxy or {}) in the chunk lets the check
    // pass then instead of failing on an index of nil. The name given to assert tells which class
    // was found.
    auto thread = luaUnit::testing::makeHeadlessWorld("/nonexistent", luaUnit::kThreadWorldMask);
    thread->runString(std::string(names) + "for _, n in ipairs(names) do assert((oxy or {})[n] == nil, n) end");
    auto main = luaUnit::testing::makeHeadlessWorld("/nonexistent");
    main->runString(std::string(names) + "for _, n in ipairs(names) do assert(oxy[n] ~= nil, n) end");
}

}  // namespace
}  // namespace sound_lua_test
