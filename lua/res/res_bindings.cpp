// The binding classes of the resource Lua API and their registration rows,
// parents first ("ResFont" before "ResFontBM"). The sound classes of the
// same API ("ResSound", "SoundInstance", "SoundPlayer", "PlayOptions") are
// registered with the sound bindings; "Loader" with the bundle's.
#include "lua/res/anim_frame_lua.h"
#include "lua/res/atlas_desc_lua.h"
#include "lua/res/res_anim_lua.h"
#include "lua/res/res_font_lua.h"
#include "lua/res/res_prop_lua.h"
#include "lua/res/resources_lua.h"
#include "lua/world/lua_class_registry.h"

namespace lua::res {
namespace {

using luaUnit::kMainWorldMask;
using luaUnit::LuaClassRegistrar;

const LuaClassRegistrar<luaUnit::OxyResources> kResources("Resources", "", kMainWorldMask);
const LuaClassRegistrar<ResAnimClass> kResAnim("ResAnim", "", kMainWorldMask);
const LuaClassRegistrar<AnimFrameClass> kAnimFrame("AnimFrame", "", kMainWorldMask);
const LuaClassRegistrar<ResFontClass> kResFont("ResFont", "", kMainWorldMask);
const LuaClassRegistrar<ResFontBMClass> kResFontBM("ResFontBM", "ResFont", kMainWorldMask);
const LuaClassRegistrar<ResPropClass> kResProp("ResProp", "", kMainWorldMask);
const LuaClassRegistrar<AtlasDescClass> kAtlasDesc("AtlasDesc", "", kMainWorldMask);
const LuaClassRegistrar<AtlasDescItemClass> kAtlasDescItem("AtlasDescItem", "", kMainWorldMask);

}  // namespace
}  // namespace lua::res
