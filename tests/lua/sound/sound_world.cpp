/*
 * Builds a small sound bundle, installs it in the suite's tree and runs Lua chunks in a headless
 * world made over it. Chunks go through errorOf(), which turns a thrown error into text; check()
 * wants that text empty and expectErrors() wants a given part in it. SetUp() installs the bundle
 * but does not load its items, so a test calls deliver() before it needs them. Time moves through
 * frame(), which drives the clock and the player together.
 */
#include "sound_world.h"

#include "bundle/res_collector.h"
#include "lua/kit/lua_exception.h"
#include "tests/support/lua_script_test.h"

namespace sound_lua_test {

loader_test::TestBundle soundBundle() {
    using loader_test::TestItem;
    loader_test::TestBundle bundle;
    bundle.mainScript = "main";
    // The content is kLongMs bytes long, so the fake system plays it for 1000 ms, while the bundle
    // states 1234. The two differ so that a test can tell which length it was given.
    bundle.items.push_back(TestItem{.name = "sfx/long.ogg", .nameHash = 0x5101, .content = std::string(kLongMs, 'L'),
                                    .kind = 2, .duration = kLongBundleMs});
    bundle.items.push_back(TestItem{.name = "sfx/short.ogg", .nameHash = 0x5102, .content = std::string(kShortMs, 'S'),
                                    .kind = 2, .duration = kShortMs});
    bundle.items.push_back(TestItem{.name = "font.ogg", .nameHash = 0x5103, .content = "font", .kind = 4});
    return bundle;
}

void SoundWorld::SetUp() {
    LocalSuite::SetUp();
    const loader_test::TestBundle bundle = soundBundle();
    bundle.writeFiles(tree.bundles, loader_test::kBundleName, loader_test::kBundleKey);
    loader_test::installBundle(bundle);
    world = luaUnit::testing::makeHeadlessWorld(tree.root + "/work");
}

void SoundWorld::TearDown() {
    // The world is let go before the base class takes down the suite it was made in.
    world.reset();
    LocalSuite::TearDown();
}

void SoundWorld::check(const std::string& chunk) {
    const std::string error = errorOf(chunk);
    EXPECT_EQ(error, "") << "in:\n" << chunk;
}

std::string SoundWorld::errorOf(const std::string& chunk) {
    try {
        world->runString(chunk);
        lua_settop(world->state(), 0);
        return "";
    } catch (const std::exception& e) {
        // The stack is cleared on this path as well, so values left by a failed chunk do not pile
        // up under the next one.
        lua_settop(world->state(), 0);
        return e.what();
    }
}

void SoundWorld::expectErrors(const std::vector<RaisedError>& cases) {
    for (const RaisedError& c : cases) {
        const std::string error = errorOf(c.chunk);
        EXPECT_NE(error.find(c.text), std::string::npos) << c.chunk << ": " << error;
    }
}

void SoundWorld::deliver() { ASSERT_TRUE(loader_test::loadAllItems()); }

void SoundWorld::frame(int ms) {
    // The clock moves first, so that the update already sees the new time.
    clock.advance(ms);
    playerBinding().update();
}

luaUnit::SoundPlayerBinding& SoundWorld::playerBinding() {
    auto* binding = world->findClassAs<luaUnit::SoundPlayerBinding>(luaUnit::kSoundPlayerClassName);
    if (!binding)
        throw std::logic_error("the world has no sound player");
    return *binding;
}

}  // namespace sound_lua_test
