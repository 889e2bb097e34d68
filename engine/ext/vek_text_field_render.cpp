// The drawing of the tagged text field: its layout items as textured quads
// through the render state's material. With the own font the whole text
// comes from one page texture, so all quads go into one batch; a bitmap
// font's texture is set only where it changes between glyphs. Colour and
// blink items replace the drawing colour from where they stand; a blink
// chooses its colour anew at every render, without a new layout.
#include <cmath>

#include "engine/core/engine_time.h"
#include "engine/core/log.h"
#include "engine/ext/vek_text_field.h"
#include "engine/render/std_renderer.h"
#include "engine/res/font.h"

namespace engine {
namespace {

STDRenderer* beginText(const RenderState& state, const VStyleActor& actor) {
    Material* material = state.material;
    if (!material)
        return nullptr;
    Material::setCurrent(material);
    STDRenderer* renderer = material->getRenderer();
    if (!renderer)
        return nullptr;
    renderer->setBlendMode(actor.getBlendMode());
    renderer->setTransform(state.transform);
    return renderer;
}

// The drawing colour after a colour or blink item; false for other items.
bool colorOf(const VekTextField::LayoutItem& item, uint8_t alpha, int32_t now, Color& color) {
    using Kind = VekTextField::LayoutItem::Kind;
    if (item.kind == Kind::ColorChange) {
        color = premultipliedUnder(item.color, alpha);
        return true;
    }
    if (item.kind == Kind::Blink) {
        color = premultipliedUnder(item.blink.colorAt(now), alpha);
        return true;
    }
    return false;
}

}  // namespace

VekTextField::DistanceFieldParams VekTextField::distanceFieldParams(const AffineTransform& t, int nativeSize) const {
    float scale = std::sqrt(t.a * t.a + t.c * t.c);
    if (_fontSize != 0 && nativeSize != 0)
        scale = float(_fontSize) * scale / float(nativeSize);
    DistanceFieldParams p;
    p.contrast = _contrast > 0 ? _contrast : scale * 8.0f + 3.0f;
    p.offset = _weight;
    p.outlineOffset = _weight - _outline;
    return p;
}

void VekTextField::doRender(const RenderState& state) {
    // The font kind is recognised before the layout is asked for: a font of
    // neither kind draws nothing instead of throwing from the render.
    if (!_font) {
        // A text that would draw nothing without a word: said once per field.
        if (!_text.empty() && !_reportedNoFont) {
            log::warning("VekTextField '%s' has no font: its text \"%.40s\" is not shown (give it one with setFont)",
                         getName().c_str(), _text.c_str());
            _reportedNoFont = true;
        }
        return;
    }
    if (auto* own = dynamic_cast<const VekResFont*>(_font.get()))
        renderOwnFont(state, *own);
    else if (_font->getFont())
        renderBitmapFont(state, *_font);
}

void VekTextField::renderOwnFont(const RenderState& state, const VekResFont& font) {
    const std::vector<LayoutItem>& items = updateLayout();
    if (items.empty())
        return;
    const spNativeTexture texture(font.getTexture(_page));
    if (!texture)
        return;
    STDRenderer* renderer = beginText(state, *this);
    if (!renderer)
        return;
    renderer->setTexture(texture, true);
    const float tw = float(texture->getWidth());
    const float th = float(texture->getHeight());
    if (tw <= 0 || th <= 0)
        return;
    const int32_t now = getTimeMS();
    Color color = premultipliedUnder(getColor(), state.alpha);
    uint32_t word = color.vertexWord();
    for (const LayoutItem& item : items) {
        if (item.kind == LayoutItem::Kind::Glyph) {
            const VekGlyphPage* e = item.glyph->page(_page);
            if (!e)
                continue;
            const RectF source(float(e->tex_pos.x) / tw, float(e->tex_pos.y) / th, float(e->tex_pos.w) / tw,
                               float(e->tex_pos.h) / th);
            const RectF destination(item.x + float(e->pos.x), item.y + float(e->pos.y), float(e->size.w),
                                    float(e->size.h));
            renderer->draw(texture, word, source, destination);
        } else if (colorOf(item, state.alpha, now, color)) {
            word = color.vertexWord();
        }
    }
}

void VekTextField::renderBitmapFont(const RenderState& state, const ResFont& font) {
    const std::vector<LayoutItem>& items = updateLayout();
    if (items.empty())
        return;
    STDRenderer* renderer = beginText(state, *this);
    if (!renderer)
        return;
    int nativeSize = 0;
    const bool distanceField = font.isDistanceField(nativeSize);
    if (distanceField) {
        const DistanceFieldParams p = distanceFieldParams(state.transform, nativeSize);
        renderer->beginSDFont(_outlineColor, p.contrast, p.offset, p.outlineOffset);
    }
    const int32_t now = getTimeMS();
    Color color = premultipliedUnder(getColor(), state.alpha);
    uint32_t word = color.vertexWord();
    const NativeTexture* last = nullptr;
    bool first = true;
    for (const LayoutItem& item : items) {
        if (item.kind == LayoutItem::Kind::BitmapGlyph) {
            const spNativeTexture& texture = item.bitmap.texture;
            if (!texture)
                continue;
            if (first || texture.get() != last) {
                renderer->setTexture(texture, true);
                last = texture.get();
                first = false;
            }
            renderer->draw(texture, word, item.bitmap.src, RectF(item.x, item.y, item.width, item.height));
        } else if (colorOf(item, state.alpha, now, color)) {
            word = color.vertexWord();
        }
    }
    if (distanceField)
        renderer->endSDFont();
}

}  // namespace engine
