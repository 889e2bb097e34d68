#pragma once
// Draws a finished Dear ImGui frame through the engine's batching renderer:
// every draw command as custom-indexed vertices with its texture, straight
// alpha blending and its clip rectangle as the driver's scissor. The font
// atlas becomes a native texture on first use; a texture id is a GL texture
// name, found among the engine's live textures (unknown names draw white).
// The renderer's blend mode, textures and scissor are put back afterwards.
// Main thread only, with a current GL context.
#include "engine/render/native_texture.h"

struct ImDrawData;

namespace engine {
class STDRenderer;
}

namespace engine::imgui {

class ImGuiDrawing {
public:
    ImGuiDrawing() = default;
    ImGuiDrawing(const ImGuiDrawing&) = delete;
    ImGuiDrawing& operator=(const ImGuiDrawing&) = delete;

    // Uploads the current context's font atlas when it has no texture yet.
    void prepareFonts();
    void draw(STDRenderer& renderer, const ImDrawData& data);
    // Forgets the font texture (the context that used it is gone).
    void release();

private:
    spNativeTexture textureOf(void* id) const;

    spNativeTexture _fonts;
};

}  // namespace engine::imgui
