// Every script of scripts/ in a main world of its own (a script passes when
// it runs to its end); and what a script cannot arrange itself: the updater
// behind the update functions, the SDL queue that receives the quit request,
// and the classes of a script-thread world.
#include <gtest/gtest.h>

#include <SDL.h>

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "base/update_service.h"
#include "lua/world/lua_class_registry.h"
#include "net/update/app_updater.h"
#include "process_world.h"
#include "tests/net/update/update_keys.h"
#include "tests/support/log_capture.h"
#include "tests/support/lua_script_test.h"

namespace {

using process_lua_test::ProcessWorld;

class ProcessScripts : public ProcessWorld, public ::testing::WithParamInterface<std::string> {};

TEST_P(ProcessScripts, Runs) {
    world = makeWorld(luaUnit::kMainWorldMask);
    try {
        world->runFile("/" + GetParam(), false);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(LuaScripts, ProcessScripts,
                         ::testing::ValuesIn(luaUnit::testing::listScripts(VEK_PROCESS_SCRIPTS)),
                         luaUnit::testing::scriptCaseName);

class FakeUpdater : public base::UpdateService {
public:
    bool ready = false;
    bool startable = false;
    bool throws = false;
    int starts = 0;

    bool updateReady() override { return ready; }
    bool tryStartUpdate() override {
        ++starts;
        if (throws)
            throw std::runtime_error("update files do not check out");
        return startable;
    }
};

class UpdateFunctions : public ProcessWorld {
protected:
    void SetUp() override {
        updater = std::make_shared<FakeUpdater>();
        base::UpdateService::setCurrent(updater);
        world = makeWorld(luaUnit::kMainWorldMask);
    }
    void TearDown() override {
        base::UpdateService::setCurrent(nullptr);
        ProcessWorld::TearDown();
    }
    std::shared_ptr<FakeUpdater> updater;
};

TEST_F(UpdateFunctions, ReadyIsTrueOrNoValueNeverFalse) {
    EXPECT_EQ(run("assert(select('#', oxy.appUpdateReady()) == 0)"), "");
    updater->ready = true;
    EXPECT_EQ(run("local n, ready = select('#', oxy.appUpdateReady()), oxy.appUpdateReady()\n"
                  "assert(n == 1 and ready == true)"),
              "");
}

TEST_F(UpdateFunctions, AStartReportsWhetherAStagedVersionWasLaunched) {
    EXPECT_EQ(run("local started = oxy.appTryStartUpdate() assert(started == false)"), "");
    updater->startable = true;
    EXPECT_EQ(run("assert(oxy.appTryStartUpdate() == true)"), "");
    EXPECT_EQ(updater->starts, 2);
    updater->throws = true;
    EXPECT_EQ(run("local ok, message = pcall(oxy.appTryStartUpdate)\n"
                  "assert(not ok and message:find('update files do not check out', 1, true), message)"),
              "");
}

TEST_F(UpdateFunctions, WithoutAnUpdaterBothAnswerNoValue) {
    base::UpdateService::setCurrent(nullptr);
    EXPECT_EQ(run("assert(select('#', oxy.appUpdateReady()) == 0)\n"
                  "assert(select('#', oxy.appTryStartUpdate()) == 0)"),
              "");
    EXPECT_EQ(updater->starts, 0);
}

// A script that asks for the staged build again and again (every few
// frames) starts it once: every later call is true and starts nothing.
TEST_F(ProcessWorld, AStagedBuildIsStartedOnceHoweverOftenAScriptAsks) {
    namespace fs = std::filesystem;
    update_test::UpdateKeys keys;
    ASSERT_TRUE(keys.made());
    std::string folder = (fs::temp_directory_path() / "quva-lua-update-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(folder.data()));
    const fs::path report = fs::path(folder) / "report";
    // The build stays a moment, as a real one waits for the hand-over: one
    // that dies while it waits may be started again by the next call.
    const std::string program = "#!/bin/sh\necho started >> '" + report.string() + "'\nsleep 1\n";
    update_test::writeFileBytes(fs::path(folder) / "prog", program);
    fs::permissions(fs::path(folder) / "prog", fs::perms(0755));
    update_test::writeFileBytes(fs::path(folder) / "sign.html", update_test::signedList(keys, "prog", program, 139));
    vek::AppUpdater::Settings settings;
    settings.stagingFolder = folder;
    settings.publicKey = keys.publicDer();
    settings.waitUpdate = true;
    const auto updater = std::make_shared<vek::AppUpdater>(settings);
    base::UpdateService::setCurrent(updater);
    world = makeWorld(luaUnit::kMainWorldMask);
    test_support::LogCapture log;
    EXPECT_EQ(run("for i = 1, 5 do assert(oxy.appTryStartUpdate() == true, i) end"), "");
    base::UpdateService::setCurrent(nullptr);
    // The call never waits for the build it started, whatever `waitUpdate`:
    // the build is still there to be waited for.
    int status = 0;
    ASSERT_TRUE(updater->startedBuild() && updater->startedBuild()->process().waitForEnd(status));
    EXPECT_EQ(log.output.count("update: build 139 started from "), 1u) << log.text();
    EXPECT_EQ(update_test::readFileBytes(report), "started\n");
    fs::remove_all(folder);
}

class HostWorlds : public ProcessWorld {};

TEST_F(HostWorlds, RequestQuitPutsAQuitEventOnTheSdlQueue) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    world = makeWorld(luaUnit::kMainWorldMask);
    EXPECT_EQ(run("assert(select('#', oxy.requestQuit()) == 0)"), "");
    SDL_PumpEvents();
    EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 1);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(HostWorlds, AScriptThreadWorldHasNoneOfTheseNames) {
    world = makeWorld(luaUnit::kThreadWorldMask);
    EXPECT_EQ(run("assert(oxy == nil or (oxy.HostProcess == nil and oxy.osExecute == nil and\n"
                  "    oxy.requestQuit == nil and oxy.getPackage == nil and oxy.appUpdateReady == nil))"),
              "");
}

}  // namespace
