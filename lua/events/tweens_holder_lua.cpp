// oxy.TweensHolder: the shared Lua parent of the classes whose engine objects
// run tweens (actors, shader pieces). No members and no constructor of its
// own; objects pushed as holders are refined through its down-cast list.
#include "lua/events/tweens_holder_lua.h"

#include "engine/scene/event_dispatcher.h"
#include "engine/scene/tweens_holder.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"

namespace lua::events {

void TweensHolderClass::init() {
    using namespace engine;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<TweensHolder, EventDispatcher>("TweensHolder")
        .endClass()
        .endModule();
}

}  // namespace lua::events
