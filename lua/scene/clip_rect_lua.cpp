#include "lua/scene/clip_rect_lua.h"

#include "engine/scene/actors/clip_rect_actor.h"
#include "lua/kit/lua_kit.h"

namespace lua::scene {

void ClipRectActorClass::init() {
    using namespace engine;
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

}  // namespace lua::scene
