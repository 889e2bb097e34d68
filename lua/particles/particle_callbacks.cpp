#include "lua/particles/particle_callbacks.h"

#include <new>
#include <stdexcept>

#include "lua/scene/actor_lua.h"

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

    // Calls the function with the emitter (a counted reference: a script
    // that keeps it keeps a live emitter) and, when given, the particle
    // record, which is void once the call returns. An error leaves as
    // LuaIntf::LuaException with the error's text and traceback.
    void call(ParticleSystem* system, ParticleSystem::Particle* particle) const {
        if (_world.expired())
            return;
        lua_State* L = _function.state();
        const int base = lua_gettop(L);
        lua_pushcfunction(L, &LuaIntf::tracebackHandler);
        if (particle)
            pushRecord(L, particle);
        _function.push();
        lua::scene::pushActor(L, system);
        if (particle)
            lua_pushvalue(L, base + 2);
        const int arguments = particle ? 2 : 1;
        const int status = lua_pcall(L, arguments, 0, base + 1);
        if (particle)
            invalidateRecord(L, base + 2);
        if (status != LUA_OK) {
            LuaIntf::LuaException error(L);
            lua_settop(L, base);
            throw error;
        }
        lua_settop(L, base);
    }

private:
    std::weak_ptr<int> _world;
    LuaIntf::LuaRef _function;
};

std::shared_ptr<ScriptFunction> functionFrom(lua_State* L, int index, std::weak_ptr<int> world) {
    if (lua_isnoneornil(L, index))
        return nullptr;
    if (!lua_isfunction(L, index))
        throw std::invalid_argument("argument is not function");
    return std::make_shared<ScriptFunction>(std::move(world), LuaIntf::LuaRef::fromStack(L, index));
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

void pushRecord(lua_State* L, ParticleSystem::Particle* particle) { LuaIntf::pushBorrowed(L, particle); }

void invalidateRecord(lua_State* L, int index) {
    auto* wrapper = static_cast<LuaIntf::CppObject*>(lua_touserdata(L, index));
    if (!wrapper)
        return;
    wrapper->~CppObject();
    new (wrapper) LuaIntf::CppObjectPtr(nullptr);
}

}  // namespace lua::particles
