#pragma once
// A main script world with the sound classes over a bundle of sound items
// in a scratch tree, on the sound tests' fake system (channels that record
// what they are told, ends when the test says so) and the engine clock that
// times the player's fades. Scripts run as chunks; check() fails the test
// with the script's error.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lua/world/lua_context.h"
#include "lua/world/host_bindings.h"
#include "tests/bundle/loader_environment.h"
#include "tests/engine/sound/fake_sound_system.h"

namespace sound_lua_test {

// Lengths of the fake system's sounds are their byte counts: "long.ogg"
// lasts 1000 ms, "short.ogg" 100 ms.
constexpr int kLongMs = 1000;
constexpr int kShortMs = 100;
// The bundle's stated length of "long.ogg".
constexpr uint32_t kLongBundleMs = 1234;

// The sound items every world's bundle holds: "sfx/long.ogg", "sfx/short.ogg"
// and "font.ogg", a font item under a sound's name.
loader_test::TestBundle soundBundle();

class SoundWorld : public loader_test::LocalSuite {
protected:
    explicit SoundWorld(int channels = 16) : system(channels) {}
    void SetUp() override;
    void TearDown() override;

    // Runs the chunk; a Lua error fails the test with its text.
    void check(const std::string& chunk);
    // The error text the chunk raises; empty when it raises none.
    std::string errorOf(const std::string& chunk);
    // Each chunk must raise an error whose text holds the case's text.
    struct RaisedError {
        const char* chunk;
        const char* text;
    };
    void expectErrors(const std::vector<RaisedError>& cases);
    // Delivers every item of the bundle.
    void deliver();
    // One frame: the clock moves on by ms, then the player's update.
    void frame(int ms);
    luaUnit::SoundPlayerBinding& playerBinding();

    sound_test::FakeSoundSystem system;
    sound_test::EngineClock clock;
    std::shared_ptr<luaUnit::LuaContext> world;
};

}  // namespace sound_lua_test
