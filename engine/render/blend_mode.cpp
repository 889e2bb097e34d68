/*
 * Turns a blend mode value into its script name by exact match. The names are string literals, so
 * the pointer stays valid for the whole run and is not to be freed.
 */
#include "engine/render/blend_mode.h"

namespace engine {

const char* blendModeName(uint32_t mode) {
    switch (mode) {
    case blend_disabled: return "DISABLED";
    case blend_premultiplied_alpha: return "PREMUL_ALPHA";
    case blend_alpha: return "ALPHA";
    case blend_add: return "ADD";
    case blend_screen: return "SCREEN";
    case blend_multiply: return "MULTIPLE";
    case blend_inverse: return "INVERSE";
    case blend_overlay: return "OVERLAY";
    case blend_layer_alpha: return "L_ALPHA";
    case blend_layer_multiply: return "L_MULTIPLY";
    case blend_layer_subtract: return "L_SUBSTRACT";
    case blend_layer_add: return "L_ADD";
    case blend_layer_lighten: return "L_LIGHTEN";
    case blend_layer_darken: return "L_DARKEN";
    case blend_layer_screen: return "L_SCREEN";
    case blend_layer_replace: return "L_REPLACE";
    case blend_layer_blend: return "L_BLEND";
    // A factor pair that the enum does not list, such as 0x10006, ends here too.
    default: return nullptr;
    }
}

}  // namespace engine
