/*
 * Hands the atlas its own copy of the font bytes and builds at once, so that a refusal shows in
 * the result; the check takes the same path with a temporary atlas.
 */
#include "engine/imgui/imgui_service_font.h"

#include <imgui.h>
#include <imgui_freetype.h>

#include <algorithm>
#include <climits>

namespace engine::imgui {

bool addServiceFont(ImFontAtlas& atlas, const std::string& bytes) {
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    if (bytes.empty() || bytes.size() > size_t(INT_MAX))
        return false;
    // Taken from ImGui's allocator, because the atlas releases its font data through it.
    void* data = IM_ALLOC(bytes.size());
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(data));
    // The atlas owns the copy from here on.
    atlas.AddFontFromMemoryTTF(data, int(bytes.size()), kServiceFontPixels, nullptr, atlas.GetGlyphRangesCyrillic());
    if (atlas.Build())
        return true;
    atlas.Clear();
    return false;
}

bool isServiceFont(const std::string& bytes) {
    ImFontAtlas atlas;
    return addServiceFont(atlas, bytes);
}

}  // namespace engine::imgui
