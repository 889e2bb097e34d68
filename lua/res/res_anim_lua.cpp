/*
 * Lets scripts make animations from an image, a hit-test mask or an atlas description, and read or
 * replace their frames. The constructor calls makeResAnim, which reads the options, picks the
 * source by the kind of its first argument and asks the bundle for the result. Masks and images
 * also use the world scale that init stores. Frame numbers count from 1 in scripts and from 0 in
 * the engine.
 */
#include "lua/res/res_anim_lua.h"

#include <stdexcept>
#include <string>

#include "base/script_paths.h"
#include "base/vek_params.h"
#include "bundle/missing_resource.h"
#include "bundle/res_collector.h"
#include "bundle/script_resources.h"
#include "bundle/vek_res_anim.h"
#include "lua/kit/lua_kit.h"
#include "lua/res/atlas_desc_lua.h"
#include "lua/res/res_prop_lua.h"
#include "lua/res/resources_lua.h"
#include "lua/scene/anim_frame_value.h"

namespace lua::res {
namespace {

using engine::ResAnim;

// Indexes and counts are 16-bit: 65,537 acts as 1.
int index16(lua_State* L, int slot) { return static_cast<uint16_t>(luaL_checkinteger(L, slot)); }

// What an atlas's errors add: its pictures, since its name is only a hash,
// and where its frames come from; nothing for an image.
std::string atlasNote(const ResAnim* anim) {
    // Empty for anything but an atlas with listed pictures; getFrame relies on that to decide
    // whether to raise its own error.
    const auto* own = dynamic_cast<const bundle::VekResAnim*>(anim);
    if (!own || own->atlasPictures.empty())
        return "";
    return ": the atlas of " + own->atlasPictures + " has " + std::to_string(anim->getFramesCount()) +
           " frame(s), the ones its script gives it (setFramesCount, then setFrame)";
}

template <bool Width>
float firstFrameSide(const ResAnim* anim) {
    // The log line carries the animation's name, which the error does not; for an image the note
    // adds nothing to the error.
    if (anim->getFramesCount() == 0) {
        bundle::logPrintf(Width ? "no frames (width) %s" : "no frames (height) %s", anim->getName());
        throw std::runtime_error((Width ? "no frames (width)" : "no frames (height)") + atlasNote(anim));
    }
    return Width ? anim->getW() : anim->getH();
}

int returnSelf(lua_State* L) {
    lua_settop(L, 1);
    return 1;
}

}  // namespace

engine::spResAnim ResAnimClass::makeResAnim(lua_State* L) {
    // The options first, whatever the source is.
    bundle::ResCollectorProp options;
    // The type test is strict: the number 0.5 sets the scale and leaves the other options at their
    // defaults, while the string "0.5" is fetched as an options object.
    if (lua_type(L, 4) == LUA_TNUMBER)
        options.scale = static_cast<float>(lua_tonumber(L, 4));
    else if (!lua_isnoneornil(L, 4))
        options = *LuaIntf::CppObject::fetch<bundle::ResCollectorProp>(L, 4);
    const bool hitTest = !lua_isnoneornil(L, 3) && lua_toboolean(L, 3);

    // An atlas request takes neither the options, the hit-test flag nor the world scale.
    if (const bundle::OxyAtlasDesc* description = atlasDescValue(L, 2))
        return bundle::obtainAtlas(luaUnit::resourcesOf(*this), *description);
    size_t length = 0;
    const char* text = luaL_checklstring(L, 2, &length);
    const std::string given(text, length);
    const std::string name = luaUnit::resolvePath(L, given, false, 0);
    return bundle::namingTheCall(bundle::callOfName("oxy.ResAnim", given, hitTest ? ", true" : ""), [&] {
        // A mask takes only the scale from the options; the other settings reach images alone.
        if (hitTest)
            return bundle::obtainMask(luaUnit::resourcesOf(*this), name, _worldScale, options.scale);
        return bundle::obtainImage(luaUnit::resourcesOf(*this), name, options, _worldScale);
    });
}

void ResAnimClass::init() {
    // Read once, so later constructor calls share this scale, which is 1 without a parameter
    // store. The constructor lambda captures `this`, so this object must outlive its use by
    // scripts.
    const std::shared_ptr<base::VekParams> params = base::VekParams::current();
    _worldScale = params ? params->getFloat("scale", 1.0f) : 1.0f;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<ResAnim>("ResAnim")
        .addConstructor([this](lua_State* L) -> int {
            // The local pointer keeps the animation alive until the push has given the script its
            // own hold.
            const engine::spResAnim anim = makeResAnim(L);
            LuaIntf::pushObjectPointer(L, anim.get());
            return 1;
        })
        .addFunction("getW", [](const ResAnim* anim) { return firstFrameSide<true>(anim); })
        .addFunction("getH", [](const ResAnim* anim) { return firstFrameSide<false>(anim); })
        .addFunction("getFramesCount", [](ResAnim* anim) { return anim->getFramesCount(); })
        .addFunction("setFramesCount",
                     [](lua_State* L) -> int {
                         LuaIntf::CppObject::fetch<ResAnim>(L, 1)->setFramesCount(index16(L, 2));
                         return returnSelf(L);
                     })
        .addFunction("setFrame",
                     [](lua_State* L) -> int {
                         ResAnim* anim = LuaIntf::CppObject::fetch<ResAnim>(L, 1);
                         const int index = index16(L, 2) - 1;
                         const auto* frame = LuaIntf::CppObject::fetch<const engine::AnimationFrame>(L, 3, true);
                         anim->setFrame(index, *frame);
                         return returnSelf(L);
                     })
        .addFunction("getFrame",
                     [](lua_State* L) -> int {
                         const ResAnim* anim = LuaIntf::CppObject::fetch<ResAnim>(L, 1);
                         const int index = index16(L, 2);
                         // An image's frame may still be on its way; an
                         // atlas has only what its script gave it.
                         const std::string note =
                             index < 1 || index > anim->getFramesCount() ? atlasNote(anim) : "";
                         // For an atlas of 4 frames, getFrame(5) raises "no frame 5" with the
                         // note; on an image the same call goes on to the engine.
                         if (!note.empty())
                             throw std::runtime_error("getFrame: no frame " + std::to_string(index) + note);
                         lua::scene::pushAnimFrame(L, anim->getFrame(index - 1));
                         return 1;
                     })
        .endClass();
}

}  // namespace lua::res
