// oxy.TweensHolder: the shared Lua parent of the classes whose engine objects
// run tweens (actors, shader pieces). No members and no constructor of its
// own; objects pushed as holders are refined through its down-cast list.
#include "engine/scene/event_dispatcher.h"
#include "engine/scene/tweens_holder.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"
#include "lua/world/lua_class_registry.h"

namespace engine {

class engine__TweensHolder : public luaUnit::BaseLuaClass {
public:
    void init() override {
        LuaIntf::LuaBinding(state)
            .beginModule("oxy")
            .beginExtendClass<TweensHolder, EventDispatcher>("TweensHolder")
            .endClass()
            .endModule();
    }
};

namespace {
const luaUnit::LuaClassRegistrar<engine__TweensHolder> kRegistrar("TweensHolder", "EventDispatcher",
                                                                  luaUnit::kMainWorldMask);
}

}  // namespace engine
