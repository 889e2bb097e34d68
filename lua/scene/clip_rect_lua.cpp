#include "lua/scene/clip_rect_lua.h"

#include "engine/scene/actors/clip_rect_actor.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/lua_class_registry.h"

namespace engine {

void engine__ClipRectActor::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<ClipRectActor, Actor>("ClipRectActor")
        // The one optional argument is read by no one (older scripts pass a table).
        .addConstructor([](lua_State* L) -> int {
            spClipRectActor actor(new ClipRectActor());
            LuaIntf::pushObjectPointer(L, actor.get());
            return 1;
        })
        .addChained("setClipping", [](ClipRectActor* a, bool enabled) { a->setClipping(enabled); })
        .addFunction("getClipping", [](ClipRectActor* a) { return a->getClipping(); })
        .endClass();
}

namespace {
const luaUnit::LuaClassRegistrar<engine__ClipRectActor> kRegistrar("ClipRectActor", "Actor",
                                                                   luaUnit::kMainWorldMask);
}

}  // namespace engine
