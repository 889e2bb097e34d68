#include "app/host_world.h"

#include <SDL2/SDL.h>
#include <lua.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/host_frame_watch.h"
#include "app/host_outage.h"
#include "app/host_services.h"
#include "app/host_state.h"
#include "app/host_window.h"
#include "base/build_mode.h"
#include "base/script_source.h"
#include "base/vek_params.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "engine/core/log.h"
#include "engine/platform/core.h"
#include "engine/scene/stage.h"
#include "lua/core/world_memory.h"
#include "lua/world/lua_instance.h"

namespace host {
namespace {

constexpr unsigned kMainWorldMask = 2;
// How long the screen waits for a switch's configuration, or for a first
// byte of a bundle, before the outage shows.
constexpr uint32_t kAnswerPatienceMs = 2000;

// The downloads the screen waits for. The switch's store is held until its tries
// are over: a load ended at its first failure goes on trying behind the
// page, inside the store's own calls.
struct SwitchWait {
    std::shared_ptr<base::VekParams> store;
    uint32_t since = 0;
    // When the world's bundle began to load.
    uint32_t bundleSince = 0;
};

SwitchWait& switchWait() {
    static SwitchWait wait;
    return wait;
}

// The script every main world runs first.
constexpr const char* kFirstScript = "/system/init.lua";

std::string stringParameter(const char* name) {
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    return params ? params->getString(name, "") : std::string();
}

void destroyChildren(engine::Actor* parent) {
    engine::spActor child = parent->getFirstChild();
    while (child) {
        engine::spActor next = child->getNextSibling();
        child->destroy();
        child = std::move(next);
    }
}

}  // namespace

void startScriptLoading() {
    const bool runsBundle = base::runsBundle(base::buildMode(base::VekParams::current()));
    const std::string main = stringParameter("main");
    HostState& host = HostState::instance();
    vek::RunState& run = vek::RunState::instance();
    if (!main.empty()) {
        if (runsBundle) {
            host.appState = AppState::Loading;
            switchWait().bundleSince = SDL_GetTicks();
            bundle::ResCollector::instance().loadScripts(main,
                                                         [] { HostState::instance().appState = AppState::Loaded; });
        } else if (messagePageCanRun()) {
            createScriptWorld();
            run.setMainScriptName("_exitLoader");
            host.appState = AppState::WorldReady;
            run.runData.clear();
        }
    } else if (!run.hasWarning()) {
        // Said in the log as well: without a message configuration to show
        // it, the warning would be the operator's only clue, and unseen.
        const std::string warning = "Main script not found";
        engine::log::error(warning);
        run.setWarning(vek::WT_OTHER, warning);
    }
    listenToStageKeys();
}

bool messagePageCanRun() {
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    if (!vek::RunState::instance().isWarningShown() || !params ||
        !params->isLocalConfigName(params->getString("current_config", "")))
        return true;
    const std::shared_ptr<base::ScriptSource> source = base::ScriptSource::current();
    std::string text;
    const bool bundled = source->isFlatCache();
    if (bundled ? source->findScript(kFirstScript, text) : source->readFile(kFirstScript + 1, text))
        return true;
    messagePageCannotShow(bundled || base::runsBundle(base::buildMode(params))
                              ? "its bundle '" + params->getString("main", "") + "' did not load"
                              : std::string(kFirstScript + 1) + " is not in the working folder");
    HostState::instance().appState = AppState::None;
    return false;
}

void createScriptWorld() {
    const base::BuildMode build = base::buildMode(base::VekParams::current());
    auto world = std::make_shared<LuaInstance>(kMainWorldMask);
    HostState::instance().luaInstances.push_back(world);
    lua_State* L = world->state();
    // Its first scripts run in this frame: the frame watch asks them.
    setFrameWorld(L);
    lua_pushboolean(L, base::runsBundle(build));
    lua_setglobal(L, "REAL_MODE");
    std::string kept;
    kept.swap(HostState::instance().savedMemory);
    lua::core::installWorldMemory(L, kept);
    if (build == base::BuildMode::Debug)
        world->context()->runFile("/system/init_debug.lua", false);
    world->context()->runFile(kFirstScript, false);
}

void destroyScriptWorld() {
    HostState& host = HostState::instance();
    if (!host.luaInstances.empty())
        host.savedMemory = lua::core::keepWorldMemory(host.luaInstances.back()->state());
    engine::Stage* stage = engine::Stage::instance().get();
    if (stage) {
        hideDebugOverlay();
        destroyChildren(stage);
    }
    for (const std::shared_ptr<LuaInstance>& world : host.luaInstances)
        world->context()->clearClasses();
    bundle::ResCollector::instance().release();
    host.luaInstances.clear();
    if (stage) {
        hideDebugOverlay();
        // Actor::destroy would also detach; the stage has no parent.
        stage->destroy();
        stage->attachResetHandlers();
    }
}

void releaseScriptWorld() {
    // A switch's tries behind the page end with the run's release.
    switchWait() = SwitchWait{};
    destroyScriptWorld();
    releaseDebugOverlay();
    removeHostListeners();
}

void switchConfiguration(const std::string& command, const std::string& data) {
    const std::shared_ptr<base::VekParams> live = base::VekParams::current();
    if (!live)
        throw std::runtime_error("no parameter store");
    // The switched store runs the configuration named by the command; the
    // name becomes a string value, never Lua text.
    const auto onLoaded = [command](const std::shared_ptr<base::VekParams>& loaded) {
        const std::shared_ptr<base::VekParams> current = base::VekParams::current();
        if (!current)
            return;
        // A configuration that could not be downloaded starts no world: its
        // warning goes to the message page, and the outage's tries ask for
        // it again by its name.
        if (!loaded->downloadFailure().empty()) {
            current->setString("current_config", command);
            return;
        }
        // A configuration read from the working folder runs its world from
        // there: the message page shows with its server away.
        bundle::ResCollector::instance().setWorldFromWorkingFolder(current->isLocalConfigName(command) &&
                                                                   !current->isLocalMode());
        std::string main = loaded->getString("main", "");
        if (!loaded->has("main"))
            main = current->has("main") ? current->getString("main", "") : loaded->getMainScript();
        current->setString("main", main);
        current->setString("current_config", command);
        current->setString("mainServer", loaded->getString("mainServer", ""));
        // The posted data is how one configuration hands its state to the
        // next; the next world reads it back from the live store.
        current->setString("scriptPar", loaded->getString("scriptPar", ""));
        engine::core::getMainThreadQueue().postFunction([] { startScriptLoading(); });
    };
    const std::shared_ptr<base::VekParams> store = live->loadSwitchedConfig(command, data, onLoaded, true);
    SwitchWait& wait = switchWait();
    wait.store = store;
    wait.since = SDL_GetTicks();
}

void switchFrameStep() {
    SwitchWait& wait = switchWait();
    if (HostState::instance().appState == AppState::Loading && SDL_GetTicks() - wait.bundleSince >= kAnswerPatienceMs)
        bundle::ResCollector::instance().endSilentScriptsDownload(
            "the server has not answered in " + std::to_string(kAnswerPatienceMs / 1000) + " s");
    const std::shared_ptr<base::VekParams> store = wait.store;
    if (!store)
        return;
    if (!store->isLoading()) {
        if (!store->triesGoOnBehind())
            wait.store.reset();
        return;
    }
    if (SDL_GetTicks() - wait.since >= kAnswerPatienceMs)
        store->endLoadWhileItsTriesGoOn("the server has not answered in " + std::to_string(kAnswerPatienceMs / 1000) +
                                        " s; its tries go on");
}

}  // namespace host
