#include "lua/res/res_bindings.h"

#include "lua/res/anim_frame_lua.h"
#include "lua/res/atlas_desc_lua.h"
#include "lua/res/res_anim_lua.h"
#include "lua/res/res_font_lua.h"
#include "lua/res/res_prop_lua.h"
#include "lua/res/resources_lua.h"

namespace lua::res {

// Parents first: "ResFont" before "ResFontBM". The sound classes of the
// same API ("ResSound", "SoundInstance", "SoundPlayer", "PlayOptions") are
// registered by the sound bindings, "Loader" by the bundle's.
void registerResBindings(luaUnit::LuaClassRegistry& registry) {
    using luaUnit::kMainWorldMask;
    registry.addClass<luaUnit::OxyResources>(luaUnit::OxyResources::className(), "", kMainWorldMask);
    registry.addClass<ResAnimClass>("ResAnim", "", kMainWorldMask);
    registry.addClass<AnimFrameClass>("AnimFrame", "", kMainWorldMask);
    registry.addClass<ResFontClass>("ResFont", "", kMainWorldMask);
    registry.addClass<ResFontBMClass>("ResFontBM", "ResFont", kMainWorldMask);
    registry.addClass<ResPropClass>("ResProp", "", kMainWorldMask);
    registry.addClass<AtlasDescClass>("AtlasDesc", "", kMainWorldMask);
    registry.addClass<AtlasDescItemClass>("AtlasDescItem", "", kMainWorldMask);
}

}  // namespace lua::res
