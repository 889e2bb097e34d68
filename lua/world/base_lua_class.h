#pragma once
// The base of every binding class: one object per class and script world,
// made by the registry's factory, whose init builds the class in the world.
#include <lua.hpp>

#include <string>

namespace engine {
class Resources;
}

namespace luaUnit {

class LuaContext;

class BaseLuaClass {
public:
    virtual ~BaseLuaClass() = default;

    // Builds the class, its functions or its tables in the world's state.
    virtual void init() = 0;
    // Called before the world's state is closed, last created class first:
    // the place to release every Lua value the binding still references.
    virtual void teardown() {}

    // Where bindings that call back into Lua from native code make the call
    // (LuaContext::currentState).
    lua_State* currentState() const;

    // Set by the creating context before init.
    lua_State* state = nullptr;
    LuaContext* context = nullptr;
    unsigned mask = 0;
};

// The base of the resource classes: reaches the world's "Resources" binding,
// found on first use and kept.
class BaseLuaResClass : public BaseLuaClass {
public:
    // Null when the world has no such binding.
    BaseLuaClass* resourcesBinding();
    // The world's resource collection; null when the world has none.
    engine::Resources* getResources();

private:
    BaseLuaClass* _resources = nullptr;
};

}  // namespace luaUnit
