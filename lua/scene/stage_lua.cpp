// oxy.Stage and oxy.getStage. The global stage is the one the engine draws
// and sends key events to; stages made from Lua are separate roots.
#include <stdexcept>

#include "engine/scene/event_ids.h"
#include "engine/scene/stage.h"
#include "lua/events/event_dispatcher_lua.h"
#include "lua/scene/actor_lua.h"
#include "lua/scene/stage_lua.h"
#include "lua/world/lua_context.h"

namespace lua::scene {

void StageClass::init() {
    using namespace engine;
    using lua::events::OxyEventDispatcher;
    eventDispatcher = context ? context->findClassAs<OxyEventDispatcher>(OxyEventDispatcher::className()) : nullptr;
    if (!eventDispatcher)
        throw std::logic_error("Stage: the world has no EventDispatcher binding");
    lua::events::OxyEventDispatcher* owner = eventDispatcher;

    // The owner refuses a handler that cannot be called (nil included) as
    // an argument error.
    auto keyListener = [owner](int eventId) {
        return [owner, eventId](lua_State* L) -> int {
            Stage* stage = LuaIntf::CppObject::fetch<Stage>(L, 1);
            return owner->setTouchEvent(eventId, stage, L, 2);
        };
    };

    LuaIntf::Module oxy = LuaIntf::LuaBinding(state).beginModule("oxy");
    oxy.beginExtendClass<Stage, Actor>("Stage")
        .addConstructor([](lua_State* L) -> int {
            spStage stage(new Stage(false));
            LuaIntf::pushObjectPointer(L, stage.get());
            return 1;
        })
        .addChained("setClipOuterArea", [](Stage* s, bool clip) { s->setClipOuterArea(clip); })
        .addFunction("addOnKeyDown", keyListener(event_ids::KEY_DOWN))
        .addFunction("addOnKeyUp", keyListener(event_ids::KEY_UP))
        .endClass();
    oxy.addFunction("getStage", [](lua_State* L) -> int {
        LuaIntf::pushObjectPointer(L, Stage::instance().get());
        return 1;
    });
}

}  // namespace lua::scene
