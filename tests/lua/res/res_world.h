#pragma once
// The world the resource scripts run in: the fixture bundle (images,
// option-keyed copies, a mask, atlases, a bitmap font and a sound) written
// to a scratch tree and installed, a GL scene, and a main script world whose
// scripts may call deliver() to start the loader and hand every item over.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lua/world/lua_context.h"
#include "tests/bundle/loader_environment.h"
#include "tests/support/gl/std_material_fixture.h"

namespace res_test {

// The option keys the fixture bundle holds copies of "img/k.png" under, in
// order: the copy under key i is (i + 1) pixels wide.
extern const char* const kOptionKeys[];
extern const size_t kOptionKeyCount;

loader_test::TestBundle fixtureBundle();

class ResWorld : public loader_test::LocalSuite {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 32;

    void SetUp() override;
    void TearDown() override;

    // A main world made now (after the parameter store is set as wanted),
    // reading its scripts from scripts/ or from the folder given.
    void makeWorld();
    void makeWorldIn(const std::string& scriptFolder);
    // The bundle installed for each case; suites of other folders add their items.
    virtual loader_test::TestBundle bundle() const { return fixtureBundle(); }
    lua_State* L() { return world->state(); }
    // Runs a chunk as the script "/chunk.lua"; a Lua error fails the test.
    void run(const std::string& chunk);
    // Starts the loader when it is not running and hands every item over.
    static void deliverAll();

    std::unique_ptr<engine::test::MaterialScene> scene;
    std::shared_ptr<luaUnit::LuaContext> world;
};

}  // namespace res_test
