// Every member that needs a channel does nothing on an instance without one
// (never played, no free channel, stopped or ended); the setters then only
// store their value. The engine decides when a done handler runs.
#include "lua/sound/sound_instance_lua.h"

#include <lua.hpp>

#include <memory>

#include "engine/scene/event_callback.h"
#include "engine/sound/sound_instance.h"
#include "engine/sound/sound_system.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/bind_module.h"

namespace lua::sound {
namespace {

using engine::SoundInstance;

// A script's done handler: a registry reference in the world's main state,
// valid while the world is open. Called with no arguments; its error leaves
// as LuaIntf::LuaException with the message and traceback.
class DoneHandler {
public:
    DoneHandler(std::weak_ptr<int> world, LuaIntf::LuaRef function)
        : _world(std::move(world)), _function(std::move(function)) {}
    DoneHandler(const DoneHandler&) = delete;
    DoneHandler& operator=(const DoneHandler&) = delete;
    ~DoneHandler() {
        // A closed state has let go of every reference already.
        if (_world.expired())
            _function.abandon();
    }

    static void call(void* handler, engine::Event*) {
        auto* self = static_cast<DoneHandler*>(handler);
        if (!self->_world.expired())
            self->_function.call<void>();
    }

private:
    std::weak_ptr<int> _world;
    LuaIntf::LuaRef _function;
};

// Optional times: absent or nil give 0; a fraction raises Lua's error.
int optionalMs(lua_State* L, int index) { return static_cast<int>(luaL_optinteger(L, index, 0)); }

}  // namespace

void SoundInstanceClass::init() {
    _worldOpen = std::make_shared<int>(0);
    const std::weak_ptr<int> world = _worldOpen;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<SoundInstance>("SoundInstance")
        .addSharedConstructor<>()
        .addChained("stop", &SoundInstance::stop)
        .addChained("fadeOut", [](SoundInstance* s, int ms) { s->fadeOut(ms); })
        .addChained("resume", [](SoundInstance* s, lua_State* L) { s->resume(optionalMs(L, 2)); })
        .addChained("pause", [](SoundInstance* s, lua_State* L) { s->pause(optionalMs(L, 2)); })
        .addChained("continuePlay", &SoundInstance::continuePlay)
        .addFunction("isPlaying", &SoundInstance::isPlaying)
        .addChained("setVolume", &SoundInstance::setVolume)
        .addFunction("getVolume", &SoundInstance::getVolume)
        .addFunction("getDuration", &SoundInstance::getDuration)
        .addFunction("getPosition", &SoundInstance::getPosition)
        .addFunction("getPitch", &SoundInstance::getPitch)
        .addChained("setPitch", &SoundInstance::setPitch)
        .addChained("setCoord", &SoundInstance::setCoord)
        .addChained("setDoneCallback",
                    [world](SoundInstance* s, lua_State* L) {
                        LuaIntf::LuaRef function = LuaIntf::optionalHandler(L, 2);
                        if (function.isEmpty()) {
                            s->setDoneCallback(engine::EventCallback());
                            return;
                        }
                        // The registry is shared by every thread of the state, so a
                        // handler given inside a coroutine outlives that coroutine.
                        auto handler = std::make_shared<DoneHandler>(world, std::move(function));
                        DoneHandler* raw = handler.get();
                        s->setDoneCallback(engine::EventCallback(raw, &DoneHandler::call, std::move(handler)));
                    })
        .endClass()
        .endModule();

    LuaIntf::LuaRef oxy = luaUnit::bindModule(LuaIntf::LuaRef::globals(state), "oxy");
    LuaIntf::LuaRef system = luaUnit::bindModule(oxy, "SoundSystem");
    // Without an audio device there is no master volume to change.
    system.rawsetFunction("setVolume", [](float volume) {
        if (engine::SoundSystem* sounds = engine::SoundSystem::instance)
            sounds->setVolume(volume);
    });
    system.rawsetFunction("getVolume", [] {
        engine::SoundSystem* sounds = engine::SoundSystem::instance;
        return sounds ? sounds->getVolume() : 1.0f;
    });
}

void SoundInstanceClass::teardown() { _worldOpen.reset(); }

}  // namespace lua::sound
