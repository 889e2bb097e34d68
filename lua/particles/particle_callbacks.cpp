#include "lua/particles/particle_callbacks.h"

namespace lua::particles {
namespace {

using engine::ParticleSystem;

class ScriptFunction {
public:
    ScriptFunction(std::weak_ptr<int> world, LuaIntf::LuaRef function)
        : _world(std::move(world)), _function(std::move(function)) {}
    ScriptFunction(const ScriptFunction&) = delete;
    ScriptFunction& operator=(const ScriptFunction&) = delete;
    ~ScriptFunction() {
        // A closed state has let go of every reference already.
        if (_world.expired())
            _function.abandon();
    }

    // Calls the function with the emitter (as an actor of its most derived
    // class, a counted reference: a script that keeps it keeps a live
    // emitter) and, when given, the particle record, which is lent for the
    // call only. An error leaves as LuaIntf::LuaException with the error's
    // text and traceback.
    void call(ParticleSystem* system, ParticleSystem::Particle* particle) const {
        if (_world.expired())
            return;
        lua_State* L = _function.state();
        engine::Actor* emitter = system;
        if (particle)
            LuaIntf::callScript(L, LuaIntf::throwScriptError, _function, emitter,
                                LuaIntf::Lent<ParticleSystem::Particle>{particle});
        else
            LuaIntf::callScript(L, LuaIntf::throwScriptError, _function, emitter);
    }

private:
    std::weak_ptr<int> _world;
    LuaIntf::LuaRef _function;
};

std::shared_ptr<ScriptFunction> functionFrom(lua_State* L, int index, std::weak_ptr<int> world) {
    LuaIntf::LuaRef function = LuaIntf::optionalHandler(L, index);
    if (function.isEmpty())
        return nullptr;
    return std::make_shared<ScriptFunction>(std::move(world), std::move(function));
}

}  // namespace

ParticleSystem::InitCallback initCallbackFrom(lua_State* L, int index, std::weak_ptr<int> world) {
    std::shared_ptr<ScriptFunction> function = functionFrom(L, index, std::move(world));
    if (!function)
        return {};
    return [function](ParticleSystem* system, ParticleSystem::Particle* particle) { function->call(system, particle); };
}

ParticleSystem::FinishCallback finishCallbackFrom(lua_State* L, int index, std::weak_ptr<int> world) {
    std::shared_ptr<ScriptFunction> function = functionFrom(L, index, std::move(world));
    if (!function)
        return {};
    return [function](ParticleSystem* system) { function->call(system, nullptr); };
}

}  // namespace lua::particles
