#pragma once
// oxy.Actor, the Lua class of engine::Actor, and the frame every actor class
// of the Lua API is bound in.
//
// A class derived from engine::Actor is bound in its own binding class,
// registered (scene_bindings.cpp) with its registry parent, which is also its
// Lua parent, and built with the kit's extend step, which appends its
// down-cast test to the parent's lists:
//
//   class SpriteClass : public luaUnit::BaseLuaClass {
//       void init() override {
//           LuaIntf::LuaBinding(state).beginModule("oxy")
//               .beginExtendClass<engine::Sprite, engine::VStyleActor>("Sprite")
//                   .addConstructor([] { return engine::intrusive_ptr<engine::Sprite>(new engine::Sprite()); })
//                   .addChained("setFlippedX", [](engine::Sprite* s, bool on) { s->setFlippedX(on); })
//               .endClass().endModule();
//       }
//   };
//   registry.addClass<SpriteClass>("Sprite", "VStyleActor", luaUnit::kMainWorldMask);
//
// An actor handed to Lua (a bound function returning engine::Actor*,
// engine::intrusive_ptr<T>, or pushActor) arrives as its most
// derived registered class, with one reference of its own.
#include <lua.hpp>

#include <string>
#include <unordered_set>

#include "engine/core/object.h"
#include "engine/scene/actor.h"
#include "engine/scene/tween.h"
#include "lua/events/checked_tween.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"

namespace lua::events {
class OxyEventDispatcher;
}

namespace lua::scene {

class ActorClass;

// The attached Lua value of one actor and the actor's enabled state; held by
// the actor in its script-object slot.
class LuaObject : public engine::Object {
public:
    enum : uint8_t {
        flag_enabled = 1,
        flag_absEnabled = 4,
        flag_absComputed = 8,
    };

    explicit LuaObject(ActorClass* owner);
    ~LuaObject() override;

    // The actor's object, or null when it has none (or a foreign one).
    static LuaObject* of(const engine::Actor* actor);
    // The actor's object, made (owned by `owner`) when it has none; an
    // object left without owner by a released world is adopted by `owner`.
    static LuaObject* obtain(engine::Actor* actor, ActorClass* owner);

    bool enabled() const { return (flags & flag_enabled) != 0; }
    bool absEnabled() const { return (flags & flag_absEnabled) != 0; }

    // Replaces the value by the one at `index` of L (any thread of the
    // owner's state); `none` leaves no value.
    void setValue(lua_State* L, int index);
    // Pushes the value onto L (nil when none); always one value.
    void pushValue(lua_State* L) const;
    // Drops the value reference (a value of a closed state is only forgotten).
    void releaseValue();

    // Called by the owner's teardown: the value is released, the owner forgotten.
    void disown();

    uint8_t flags = flag_enabled | flag_absEnabled;
    // The main thread of the value's open state, else null.
    lua_State* valueState() const { return value.state(); }

    LuaIntf::LuaRef value;
    ActorClass* owner = nullptr;
};

// Pushes an actor as its most derived registered class holding one
// reference; nil for null.
inline void pushActor(lua_State* L, engine::Actor* actor) { LuaIntf::pushObjectPointer(L, actor); }

// The actor at `index` (any actor class), else the kit's fetch error.
inline engine::Actor* actorArgument(lua_State* L, int index) {
    return LuaIntf::CppObject::fetch<engine::Actor>(L, index);
}

// Members that return their object: the receiver (slot 1) as the only result.
inline int returnSelf(lua_State* L) {
    lua_settop(L, 1);
    return 1;
}

// Raises a Lua error when `child` may not be linked under `parent` (the
// actor whose children list takes it): "<operation>: can't add an actor to
// itself or to its own subtree" when that would close a cycle (the frame's
// tree walk would never end), "<operation>: the actor tree would be deeper
// than N levels" when it would pass the tree's depth bound. A null parent
// or child passes.
void refuseAsChild(lua_State* L, const engine::Actor* child, const engine::Actor* parent, const char* operation);

class ActorClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "Actor"; }

    // A world whose set-up failed may drop its bindings without teardown:
    // the attached objects must not keep pointing here.
    ~ActorClass() override { teardown(); }

    void init() override;
    void teardown() override;

    // Builds the class in `state` with `eventDispatcher` (both set); init
    // finds the dispatcher through the world's context first. Separate so
    // that benchmarks can build the class in a bare Lua state.
    void buildClass();

    // The world's listener owner, found at the start of init.
    lua::events::OxyEventDispatcher* eventDispatcher = nullptr;
    // Every live LuaObject this binding made or adopted.
    std::unordered_set<LuaObject*> attachedObjects;
};

}  // namespace lua::scene
