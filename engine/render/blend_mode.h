#pragma once
// Blend modes. The classic modes are (source factor type << 16) | destination
// factor type, with the factor types of IVideoDriver::BlendType; the layer
// modes have 10 in the upper half. Scripts see them as oxy.BlendMode under the
// names in the comments; any other value blends as one-zero addition.
#include <cstdint>

namespace engine {

enum blend_mode : uint32_t {
    blend_disabled = 0,                   // DISABLED: blending off
    blend_premultiplied_alpha = 0x10005,  // PREMUL_ALPHA: the renderer premultiplies quad colours
    blend_alpha = 0x40005,                // ALPHA
    blend_add = 0x10001,                  // ADD
    blend_screen = 0x10003,               // SCREEN
    blend_multiply = 0x70005,             // MULTIPLE
    blend_inverse = 0x90000,              // INVERSE
    blend_overlay = 0x70001,              // OVERLAY
    blend_layer_alpha = 0xA0001,          // L_ALPHA: the GL state of PREMUL_ALPHA, colours left as they are
    blend_layer_multiply = 0xA0002,       // L_MULTIPLY
    blend_layer_subtract = 0xA0003,       // L_SUBSTRACT
    blend_layer_add = 0xA0004,            // L_ADD
    blend_layer_lighten = 0xA0005,        // L_LIGHTEN: maximum equation
    blend_layer_darken = 0xA0006,         // L_DARKEN: minimum equation
    blend_layer_screen = 0xA0007,         // L_SCREEN
    blend_layer_replace = 0xA0008,        // L_REPLACE
    blend_layer_blend = 0xA0009,          // L_BLEND
};

// The script name of a mode ("PREMUL_ALPHA", ...); null for other values.
const char* blendModeName(uint32_t mode);

}  // namespace engine
