// A script plays a real Ogg Vorbis item of the bundle on the SDL sound
// system (disk driver, so the mixed output lands in a file): the item is
// decoded on delivery, sounds at the master volume the script set, and its
// done handler runs once, on the main thread, when it has played out.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_time.h"
#include "engine/sound/sound_system_sdl.h"
#include "lua/world/host_bindings.h"
#include "tests/bundle/loader_environment.h"
#include "tests/support/lua_script_test.h"
#include "tests/support/sound/sound_test_support.h"

namespace {

using namespace sound_test;

class SoundOnDeviceLua : public loader_test::LocalSuite {
protected:
    void SetUp() override {
        LocalSuite::SetUp();
        ASSERT_TRUE(haveTool("sox") && haveTool("oggenc")) << "the sound tests need sox and oggenc";
        const std::string ogg = makeSineOgg(files, "tone.ogg", 44100, 2, 0.3, 440, -1.0);
        ASSERT_FALSE(ogg.empty());
        const std::vector<uint8_t> bytes = readFile(ogg);
        loader_test::TestBundle bundle;
        bundle.items.push_back(loader_test::TestItem{
            .name = "tone.ogg", .nameHash = 0x70, .content = std::string(bytes.begin(), bytes.end()), .kind = 2,
            .duration = 300});
        bundle.writeFiles(tree.bundles, loader_test::kBundleName, loader_test::kBundleKey);
        loader_test::installBundle(bundle);

        // About real time, so that the engine time that times the fades and
        // the device's output keep pace.
        audio = std::make_unique<DiskAudio>(files.path("out.raw"), 23);
        ASSERT_TRUE(audio->ok());
        ASSERT_TRUE(startSoundSystem(system));
        world = luaUnit::testing::makeHeadlessWorld(tree.root + "/work");
        ASSERT_TRUE(loader_test::loadAllItems());
    }
    void TearDown() override {
        world.reset();
        engine::SoundSystem::instance = nullptr;
        system.release();
        LocalSuite::TearDown();
    }
    void run(const std::string& chunk) {
        world->runString(chunk);
        lua_settop(world->state(), 0);
    }
    bool flag(const char* global) {
        lua_getglobal(world->state(), global);
        const bool value = lua_toboolean(world->state(), -1);
        lua_settop(world->state(), 0);
        return value;
    }
    // The host's frames: engine time, the sound system's update (the ends of
    // sounds), then the world's player; until the condition holds or about
    // 20 s have passed (a bound for a hung test).
    bool framesUntil(const std::function<bool()>& condition) {
        auto* player = world->findClassAs<luaUnit::SoundPlayerBinding>(luaUnit::kSoundPlayerClassName);
        for (int i = 0; i < 10000; ++i) {
            engine::updateTimeMS();
            system.update();
            player->update();
            if (condition())
                return true;
            SDL_Delay(2);
        }
        return false;
    }

    TempDir files;
    std::unique_ptr<DiskAudio> audio;
    engine::SoundSystemSDL system;
    std::shared_ptr<luaUnit::LuaContext> world;
};

TEST_F(SoundOnDeviceLua, ABundleSoundPlaysOutWithAFadeAndCallsItsHandlerOnce) {
    run("oxy.SoundSystem.setVolume(0.25)\n"
        "assert(oxy.SoundSystem.getVolume() == 0.25)\n"
        "done = 0\n"
        "snd = oxy.ResSound('tone.')\n"
        "assert(snd:getDuration() == 300)\n"
        "i = snd:play(oxy.PlayOptions():fade(100, 0))\n"
        "assert(i:isPlaying())\n"
        "assert(math.abs(i:getDuration() - 300) <= 2, i:getDuration())\n"
        "i:setDoneCallback(function() done = done + 1 playingInside = i:isPlaying() end)");
    ASSERT_TRUE(framesUntil([&] {
        run("ended = done > 0");
        return flag("ended");
    }));
    // Some frames more: the handler does not run again.
    for (int n = 0; n < 20; ++n) {
        engine::updateTimeMS();
        system.update();
        SDL_Delay(2);
    }
    run("assert(done == 1 and playingInside == false and not i:isPlaying())");

    system.release();
    const std::vector<int16_t> output = toSamples(readFile(files.path("out.raw")));
    ASSERT_FALSE(output.empty());
    const int peak = std::abs(int(*std::max_element(output.begin(), output.end(), [](int16_t a, int16_t b) {
        return std::abs(int(a)) < std::abs(int(b));
    })));
    // The sine is near full scale; the mixer played it at a quarter.
    EXPECT_GT(peak, 32767 / 4 / 2);
    EXPECT_LT(peak, 32767 / 4 + 512);
}

}  // namespace
