#pragma once
// oxy.ScrollViewActor below oxy.ClipRectActor, oxy.ListViewActor below it
// and oxy.PageViewActor below that, with the read-only tables
// oxy.ScrollViewDirection and oxy.ListViewMagnetic. The page view's
// addOnPageChanged, addOnTurningStart and addOnTurningEnd attach handlers
// through the world's listener owner.
#include <string>

#include "lua/world/base_lua_class.h"

namespace lua::events {
class OxyEventDispatcher;
}

namespace lua::ext {

class ScrollViewActorClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

class ListViewActorClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

class PageViewActorClass : public luaUnit::BaseLuaClass {
public:
    void init() override;

private:
    lua::events::OxyEventDispatcher* _dispatcher = nullptr;
};

}  // namespace lua::ext
