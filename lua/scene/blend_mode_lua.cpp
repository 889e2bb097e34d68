/*
 * Publishes the renderer's blend modes to scripts from one static table: each row becomes a
 * constant of the BlendMode submodule that is opened inside the caller's module and closed at the
 * end. A further mode needs only a further row.
 */
#include "lua/scene/blend_mode_lua.h"

#include <cstdint>

#include "engine/render/blend_mode.h"

namespace lua::scene {

namespace {

struct NamedBlendMode {
    const char* name;
    engine::blend_mode mode;
};

// In the order scripts see them documented; the renderer matches whole values.
constexpr NamedBlendMode kBlendModes[] = {
    {"DISABLED", engine::blend_disabled},
    {"PREMUL_ALPHA", engine::blend_premultiplied_alpha},
    {"ALPHA", engine::blend_alpha},
    {"ADD", engine::blend_add},
    {"SCREEN", engine::blend_screen},
    {"MULTIPLE", engine::blend_multiply},
    {"INVERSE", engine::blend_inverse},
    {"OVERLAY", engine::blend_overlay},
    {"L_ALPHA", engine::blend_layer_alpha},
    {"L_MULTIPLY", engine::blend_layer_multiply},
    // Spelled so in every script written against this API.
    {"L_SUBSTRACT", engine::blend_layer_subtract},
    {"L_ADD", engine::blend_layer_add},
    {"L_LIGHTEN", engine::blend_layer_lighten},
    {"L_DARKEN", engine::blend_layer_darken},
    {"L_SCREEN", engine::blend_layer_screen},
    {"L_REPLACE", engine::blend_layer_replace},
    {"L_BLEND", engine::blend_layer_blend},
};

}  // namespace

void bindBlendModes(LuaIntf::Module& oxy) {
    LuaIntf::Module modes = oxy.beginModule("BlendMode");
    // Going through uint32_t keeps the constant non-negative in a 64-bit lua_Integer: a mode word
    // of 0x80000000 reaches scripts as 2147483648, not as a negative number.
    for (const NamedBlendMode& entry : kBlendModes)
        modes.addConstant(entry.name, static_cast<lua_Integer>(static_cast<uint32_t>(entry.mode)));
    modes.endModule();
}

}  // namespace lua::scene
