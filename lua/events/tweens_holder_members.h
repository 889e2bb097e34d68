#pragma once
// The tween members that every Lua class of a tween holder carries (actors,
// shader pieces): getTween, addTween, removeTween, removeTweensByName and
// removeTweens, bound into the holder's own class so that each checks its
// receiver as an object of that class; and the settings every tween factory
// of those classes starts its tweens with.
#include <lua.hpp>

#include <string>

#include "engine/core/object.h"
#include "engine/scene/tween.h"
#include "lua/events/checked_tween.h"
#include "lua/kit/lua_kit.h"

namespace lua::events {

// A factory's new tween: 100 ms, one loop, one-sided, no delay, linear.
inline engine::intrusive_ptr<engine::Tween> withDefaults(engine::Tween* made) {
    engine::intrusive_ptr<engine::Tween> tween(made);
    tween->init(100, 1, false, 0, engine::Tween::ease_linear);
    return tween;
}

template <class Holder>
void bindHolderTweens(LuaIntf::Class<Holder>& c) {
    using engine::intrusive_ptr;
    using engine::Tween;
    auto tweenArgument = [](lua_State* L, int index) { return LuaIntf::CppObject::fetch<Tween>(L, index); };
    auto returnSelf = [](lua_State* L) {
        lua_settop(L, 1);
        return 1;
    };
    c.addFunction("getTween", [](lua_State* L) -> int {
        Holder* holder = LuaIntf::CppObject::fetch<Holder>(L, 1);
        const std::string name = LuaIntf::LuaValue<std::string>::get(L, 2);
        intrusive_ptr<Tween> tween = holder->getTween(name, engine::Silent);
        if (!tween)
            return 0;
        LuaIntf::pushObjectPointer(L, tween.get());
        return 1;
    });
    c.addFunction("addTween", [=](lua_State* L) -> int {
        // Held for the call: the tween's start may run Lua that drops them.
        intrusive_ptr<Holder> holder(LuaIntf::CppObject::fetch<Holder>(L, 1));
        intrusive_ptr<Tween> tween(tweenArgument(L, 2));
        refuseMismatchedTween(L, tween.get(), holder.get(), "addTween");
        holder->addTween(tween);
        return returnSelf(L);
    });
    c.addFunction("removeTween", [=](lua_State* L) -> int {
        intrusive_ptr<Holder> holder(LuaIntf::CppObject::fetch<Holder>(L, 1));
        intrusive_ptr<Tween> tween(tweenArgument(L, 2));
        holder->removeTween(tween);
        return returnSelf(L);
    });
    c.addChained("removeTweensByName",
                 [](Holder* h, std::string name, bool complete) { h->removeTweensByName(name, complete); });
    c.addChained("removeTweens", [](Holder* h, bool complete) { h->removeTweens(complete); });
}

}  // namespace lua::events
