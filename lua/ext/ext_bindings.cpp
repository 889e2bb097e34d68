#include "lua/ext/ext_bindings.h"

#include "lua/ext/scroll_view_lua.h"
#include "lua/ext/vek_res_font_lua.h"
#include "lua/ext/vek_text_lua.h"

namespace lua::ext {

// Parents first: "ClipRectActor" and "VStyleActor" come from the scene
// bindings, "Resources" from the resource bindings; the page view finds
// "EventDispatcher" (events bindings) made before it.
void registerExtBindings(luaUnit::LuaClassRegistry& registry) {
    using luaUnit::kMainWorldMask;
    registry.addClass<VekResFontClass>("VekResFont", "", kMainWorldMask);
    registry.addClass<VekTextClass>("VekText", "VStyleActor", kMainWorldMask);
    registry.addClass<ScrollViewActorClass>("ScrollViewActor", "ClipRectActor", kMainWorldMask);
    registry.addClass<ListViewActorClass>("ListViewActor", "ScrollViewActor", kMainWorldMask);
    registry.addClass<PageViewActorClass>("PageViewActor", "ListViewActor", kMainWorldMask);
}

}  // namespace lua::ext
