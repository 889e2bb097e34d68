#include "app/host_world.h"

#include <lua.hpp>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/host_frame.h"
#include "app/host_services.h"
#include "app/host_state.h"
#include "base/logging.h"
#include "base/vek_params.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "engine/core/engine_time.h"
#include "engine/core/log.h"
#include "engine/fs/file.h"
#include "engine/platform/core.h"
#include "engine/scene/event_callback.h"
#include "engine/scene/event_ids.h"
#include "engine/scene/stage.h"
#include "engine/sound/res_sound.h"
#include "engine/sound/sound_system.h"
#include "lua/script/lua_serializer.h"
#include "lua/world/lua_instance.h"

namespace host {
namespace {

constexpr unsigned kMainWorldMask = 2;
constexpr int kSoundChannels = 16;

// The read-only view of "data/" that scripts and resources read from.
engine::file::STDFileSystem& dataFileSystem() {
    static engine::file::STDFileSystem fileSystem(true);
    return fileSystem;
}

void mountDataFolder() {
    HostState& host = HostState::instance();
    if (!host.dataFolderMounted) {
        const std::string path = engine::file::getRootFileSystem().getFullPath("data/");
        dataFileSystem().setPath(path.c_str());
        engine::file::mount(&dataFileSystem());
        host.dataFolderMounted = true;
    }
    engine::file::makeDirectory("data");
    // A write that fails is reported by its result, not by an exception:
    // both end start-up the same way, since the loader's cache lives here.
    bool written = false;
    try {
        engine::file::deleteFile("quva.test", engine::Silent);
        written = engine::file::writeFile("quva.test", "", 0, engine::ReportError) &&
                  engine::file::deleteFile("quva.test", engine::ReportError);
    } catch (const std::exception&) {
        written = false;
    }
    if (!written)
        throw std::runtime_error("can't write to cache directory");
}

void startSoundSystem() {
    engine::SoundSystem::create();
    engine::ResSound::addResourceType();
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    const int buffer = params ? params->getInt("sound_buffer", 0) : 0;
    if (engine::SoundSystem::instance)
        engine::SoundSystem::instance->init(kSoundChannels, static_cast<uint16_t>(buffer));
}

void addHostListeners() {
    engine::Stage* stage = engine::Stage::instance().get();
    if (stage) {
        stage->addEventListener(engine::event_ids::STAGE_ACTIVATE, engine::EventCallback::fromFunction([](engine::Event*) {
            if (engine::SoundSystem::instance)
                engine::SoundSystem::instance->resume();
        }));
        stage->addEventListener(engine::event_ids::STAGE_DEACTIVATE, engine::EventCallback::fromFunction([](engine::Event*) {
            if (engine::SoundSystem::instance)
                engine::SoundSystem::instance->pause();
        }));
    }
    if (const engine::intrusive_ptr<engine::EventDispatcher> core = engine::core::getDispatcher())
        HostState::instance().rawEventListenerId =
            core->addEventListener(engine::core::EVENT_RAW_SDL, engine::EventCallback::fromFunction(&onWindowEvent));
}

std::string stringParameter(const char* name) {
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    return params ? params->getString(name, "") : std::string();
}

// oxy.memory of the new world: what the last world left, else a new table.
void installMemory(lua_State* L) {
    lua_getglobal(L, "oxy");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
    }
    HostState& host = HostState::instance();
    lua_pushliteral(L, "memory");
    if (!host.savedMemory.empty()) {
        std::string saved;
        saved.swap(host.savedMemory);
        qm2::unserializeLuaPush(L, saved);
    } else {
        lua_newtable(L);
    }
    // Raw: oxy is a module table whose metatable refuses new fields.
    lua_rawset(L, -3);
    lua_setglobal(L, "oxy");
}

// The key of an entry of oxy.memory as a warning names it. Never converted
// in place: that would break the traversal the key belongs to.
std::string memoryKeyText(lua_State* L, int key) {
    switch (lua_type(L, key)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, key, &length);
        return std::string(text, length);
    }
    case LUA_TNUMBER: {
        const std::string text = lua_isinteger(L, key) ? lua_pushfstring(L, "%I", lua_tointeger(L, key))
                                                        : lua_pushfstring(L, "%f", lua_tonumber(L, key));
        lua_pop(L, 1);
        return text;
    }
    case LUA_TBOOLEAN: return lua_toboolean(L, key) ? "true" : "false";
    default: return std::string("<") + luaL_typename(L, key) + ">";
    }
}

// Pushes a copy of the memory table at `memory` that holds only the entries
// the encoding can write; each entry left out is named in a warning. An entry
// is tried inside a table of its own, so that it is measured at the depth it
// has in oxy.memory.
void pushWritableEntries(lua_State* L, int memory) {
    lua_newtable(L);
    const int kept = lua_gettop(L);
    lua_newtable(L);
    const int probe = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, memory) != 0) {
        const int value = lua_gettop(L);
        const int key = value - 1;
        lua_pushvalue(L, key);
        lua_pushvalue(L, value);
        lua_rawset(L, probe);
        try {
            qm2::serializeLua(L, probe, true);
            lua_pushvalue(L, key);
            lua_pushvalue(L, value);
            lua_rawset(L, kept);
        } catch (const std::exception& e) {
            engine::log::warning("oxy.memory.%s not kept: %s", memoryKeyText(L, key).c_str(), e.what());
        }
        lua_pushvalue(L, key);
        lua_pushnil(L);
        lua_rawset(L, probe);
        lua_settop(L, key);
    }
    lua_settop(L, kept);
}

void saveMemory(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "oxy");
    if (lua_istable(L, -1)) {
        // Raw: a module table's metatable raises an error for a missing field.
        lua_pushliteral(L, "memory");
        lua_rawget(L, -2);
        try {
            try {
                HostState::instance().savedMemory = qm2::serializeLua(L, -1, true);
            } catch (const std::exception&) {
                // A value the encoding cannot hold (nested too deeply, or a
                // function in a list) costs its own entry, not the others.
                if (!lua_istable(L, -1))
                    throw;
                pushWritableEntries(L, lua_gettop(L));
                HostState::instance().savedMemory = qm2::serializeLua(L, -1, true);
            }
        } catch (const std::exception& e) {
            // Lost, but not the release of the world.
            engine::log::error(std::string("oxy.memory not kept: ") + e.what());
            HostState::instance().savedMemory.clear();
        }
    }
    lua_settop(L, top);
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

void startServices() {
    mountDataFolder();
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    if (params && params->has("timeFactor"))
        engine::setTimeFactor(params->getInt("timeFactor", 1));
    startSoundSystem();
    addHostListeners();
    applyCursorAndDebug(true);
    if (params)
        params->setBool("localServer", false);
    startScriptLoading();
}

void startScriptLoading() {
    const std::string build = stringParameter("build");
    const std::string main = stringParameter("main");
    HostState& host = HostState::instance();
    vek::RunState& run = vek::RunState::instance();
    if (!main.empty()) {
        if (build.empty()) {
            host.appState = AppState::Loading;
            bundle::ResCollector::instance().loadScripts(main,
                                                         [] { HostState::instance().appState = AppState::Loaded; });
        } else {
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
    if (engine::Stage* stage = engine::Stage::instance().get())
        stage->addEventListener(engine::event_ids::KEY_DOWN, engine::EventCallback::fromFunction(&onStageKey));
}

void createScriptWorld() {
    const std::string build = stringParameter("build");
    auto world = std::make_shared<LuaInstance>(kMainWorldMask);
    HostState::instance().luaInstances.push_back(world);
    lua_State* L = world->state();
    lua_pushboolean(L, build.empty());
    lua_setglobal(L, "REAL_MODE");
    installMemory(L);
    if (build == "debug")
        world->context()->runFile("/system/init_debug.lua", false);
    world->context()->runFile("/system/init.lua", false);
}

void destroyScriptWorld() {
    HostState& host = HostState::instance();
    if (!host.luaInstances.empty())
        saveMemory(host.luaInstances.back()->state());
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
    destroyScriptWorld();
    releaseDebugOverlay();
    releaseSoftCursor();
    HostState& host = HostState::instance();
    if (host.rawEventListenerId != -1)
        if (const engine::intrusive_ptr<engine::EventDispatcher> core = engine::core::getDispatcher())
            core->removeEventListener(host.rawEventListenerId);
    if (engine::Stage* stage = engine::Stage::instance().get())
        stage->removeAllEventListeners();
    engine::ResSound::removeResourceType();
    engine::SoundSystem::destroy();
}

void switchConfiguration(const std::string& command, const std::string& data) {
    const std::shared_ptr<base::VekParams> live = base::VekParams::current();
    if (!live)
        throw std::runtime_error("no parameter store");
    // The switched store runs the configuration named by the command; the
    // name becomes a string value, never Lua text.
    live->loadSwitchedConfig(command, data, [command](const std::shared_ptr<base::VekParams>& loaded) {
        const std::shared_ptr<base::VekParams> current = base::VekParams::current();
        if (!current)
            return;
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
    });
}

}  // namespace host
