#pragma once
// Actor classes of the tests and benchmarks themselves: a bound chain below
// oxy.Actor, three levels deep. An actor pushed to Lua must arrive as its most
// derived bound class, and the walk that finds it grows with the depth.
#include "engine/scene/actor.h"
#include "lua/kit/lua_binding.h"

namespace test_support {

class LevelOne : public engine::Actor {};
class LevelTwo : public LevelOne {};
class LevelThree : public LevelTwo {};

// Binds LevelOne (below oxy.Actor, which must be bound already), LevelTwo and
// LevelThree into the open module, with "levelOne" and "levelThree" making a
// new actor of that class, handed over as an engine::Actor.
inline LuaIntf::Module& bindActorClassChain(LuaIntf::Module& module) {
    return module.beginExtendClass<LevelOne, engine::Actor>("LevelOne")
        .endClass()
        .beginExtendClass<LevelTwo, LevelOne>("LevelTwo")
        .endClass()
        .beginExtendClass<LevelThree, LevelTwo>("LevelThree")
        .endClass()
        .addFunction("levelOne", [] { return engine::intrusive_ptr<engine::Actor>(new LevelOne()); })
        .addFunction("levelThree", [] { return engine::intrusive_ptr<engine::Actor>(new LevelThree()); });
}

}  // namespace test_support
