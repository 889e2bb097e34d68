/*
 * Turns ImGui's draw lists into renderer batches, one for each command that passes the clip and
 * range checks. draw() first makes sure the font atlas has a texture, then lets a RendererKeeper
 * hold the renderer's state while it copies vertices, indices, texture and scissor for a command
 * and flushes them. The native handle that prepareFonts() stores in the atlas as its texture id is
 * what textureOf() later matches to find the texture again.
 */
#include "engine/imgui/imgui_draw.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/core_state.h"
#include "engine/render/image_data.h"
#include "engine/render/native_texture_gles.h"
#include "engine/render/std_renderer.h"
#include "engine/render/vertex_declaration.h"
#include "engine/render/video_driver.h"

namespace engine::imgui {
namespace {

// No render target, or one with handle 0, counts as the window; draw() turns clip rectangles
// upside down only then.
bool drawsToWindow(const IVideoDriver& driver) {
    const spNativeTexture target = driver.getRenderTarget();
    return !target || target->getHandle() == 0;
}

// Puts back what drawing a frame changes, also when it throws.
class RendererKeeper {
public:
    explicit RendererKeeper(STDRenderer& renderer) : _renderer(renderer), _driver(renderer.getDriver()) {
        _blend = renderer.getBlendMode();
        _base = renderer.getBaseTexture();
        if (_driver)
            _scissorOn = _driver->getScissorRect(_scissor);
    }
    // A missing base texture is put back as white, and a scissor that was off is put back by
    // passing null.
    ~RendererKeeper() {
        _renderer.setBlendMode(_blend);
        _renderer.setTexture(_base ? _base : STDRenderer::white);
        if (_driver)
            _driver->setScissorRect(_scissorOn ? &_scissor : nullptr);
    }
    RendererKeeper(const RendererKeeper&) = delete;
    RendererKeeper& operator=(const RendererKeeper&) = delete;

private:
    STDRenderer& _renderer;
    IVideoDriver* _driver;
    blend_mode _blend;
    spNativeTexture _base;
    bool _scissorOn = false;
    Rect _scissor;
};

}  // namespace

void ImGuiDrawing::prepareFonts() {
    if (!ImGui::GetCurrentContext())
        return;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // Both must agree: after release(), or with the atlas of another context, they don't, and the
    // atlas is uploaded again.
    if (_fonts && atlas->TexID == reinterpret_cast<ImTextureID>(_fonts->getHandle()))
        return;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &width, &height);
    IVideoDriver* driver = IVideoDriver::instance();
    if (!driver || !pixels)
        return;
    // A failure up to here leaves _fonts and the atlas id as they were, so the next call tries
    // again.
    spNativeTexture texture = driver->createTexture();
    if (!texture)
        return;
    texture->init(ImageData(width, height, width * 4, TextureFormat::R8G8B8A8, pixels));
    texture->setLinearFilter(true);
    _fonts = texture;
    atlas->SetTexID(reinterpret_cast<ImTextureID>(texture->getHandle()));
}

void ImGuiDrawing::release() { _fonts = nullptr; }

// The id is only compared with handles, never followed as a pointer; the font texture is tried
// first, which spares most text the search.
spNativeTexture ImGuiDrawing::textureOf(void* id) const {
    const auto handle = reinterpret_cast<NativeTextureHandle>(id);
    if (_fonts && _fonts->getHandle() == handle)
        return _fonts;
    for (const spNativeTexture& texture : liveGLTextures())
        if (texture->getHandle() == handle)
            return texture;
    return STDRenderer::white;
}

void ImGuiDrawing::draw(STDRenderer& renderer, const ImDrawData& data) {
    if (data.CmdListsCount <= 0)
        return;
    prepareFonts();
    RendererKeeper keeper(renderer);
    IVideoDriver* driver = renderer.getDriver();
    const bool flip = driver && drawsToWindow(*driver);
    const int targetHeight = core::getDrawableSize().y;
    renderer.setBlendMode(blend_alpha);

    std::vector<VertexPCT2> vertices;
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList* list = data.CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // An empty command must not get further: with no index to read, low would stay at
            // 0xFFFFFFFF.
            if (cmd.UserCallback || cmd.ElemCount == 0)
                continue;  // no callbacks are installed by this program
            const ImVec2 offset = data.DisplayPos;
            // Clip rectangles are in ImGui's display space, so the display origin is taken off.
            // The left and top edges stop at 0: a clip from -20 to 100 becomes 0 to 100.
            const float x1 = std::max(cmd.ClipRect.x - offset.x, 0.0f);
            const float y1 = std::max(cmd.ClipRect.y - offset.y, 0.0f);
            const float x2 = cmd.ClipRect.z - offset.x;
            const float y2 = cmd.ClipRect.w - offset.y;
            if (x2 <= x1 || y2 <= y1)
                continue;
            const ImDrawIdx* indices = list->IdxBuffer.Data + cmd.IdxOffset;
            const unsigned count = cmd.ElemCount;
            if (cmd.IdxOffset + count > unsigned(list->IdxBuffer.Size))
                continue;
            // Only the vertices this command uses, renumbered from 0.
            unsigned low = 0xFFFFFFFFu;
            unsigned high = 0;
            for (unsigned i = 0; i < count; ++i) {
                low = std::min<unsigned>(low, indices[i]);
                high = std::max<unsigned>(high, indices[i]);
            }
            // Indices count from the command's VtxOffset. With an offset of 1000 and indices 40,
            // 41, 42, low is 40, vertices 1040 to 1042 are copied, and the indices sent are 0, 1,
            // 2.
            const unsigned first = cmd.VtxOffset + low;
            const unsigned last = cmd.VtxOffset + high;
            if (last >= unsigned(list->VtxBuffer.Size))
                continue;
            vertices.clear();
            for (unsigned v = first; v <= last; ++v) {
                const ImDrawVert& source = list->VtxBuffer[int(v)];
                // ImGui packs red in the low byte: the same byte order in memory.
                vertices.push_back({source.pos.x - offset.x, source.pos.y - offset.y, 0.0f, source.col,
                                    source.uv.x, source.uv.y});
            }
            renderer.setTexture(textureOf(cmd.TextureId), false);
            renderer.setCustomIndices(true);
            renderer.addVertices(vertices.data(), unsigned(vertices.size() * sizeof(VertexPCT2)));
            for (unsigned i = 0; i < count; ++i)
                renderer.addCustomIndex(uint16_t(indices[i] - low));
            if (driver) {
                // The corner is cut to whole pixels and the size rounded: 10.6 to 50.2 gives x 10
                // and width 40.
                Rect scissor(int(x1), int(y1), int(x2 - x1 + 0.5f), int(y2 - y1 + 0.5f));
                // The window's scissor counts y from the bottom: at height 480, a clip with y 20
                // and height 80 moves to y 380.
                if (flip)
                    scissor.y = targetHeight - scissor.y - scissor.h;
                driver->setScissorRect(&scissor);
            }
            // Flushed for each command, because the scissor is set on the driver at once and would
            // otherwise clip the geometry of other commands too.
            renderer.drawBatch();
        }
    }
}

}  // namespace engine::imgui
