#pragma once
// The tagged text field: one UTF-8 text in one font, laid out into a flat
// list of items and drawn from them. With the program's own font
// (VekResFont) neighbouring glyphs are kerned by their ink profiles, digits
// take the cell of the widest digit, and every glyph comes from one page;
// bitmap fonts (any font resource that offers an engine Font, distance
// fields included) are drawn glyph by glyph. Inline tags (vek_text_tags.h)
// change the colour, blink, switch monospaced digits and set the spacing.
//
// The layout is lazy: whatever changes placement marks it dirty, and the
// next render or getTextRect lays the text out again. The field holds its
// font by a counted reference, and a font whose tables were replaced since
// the last layout (a font filled after the field was made) is laid out
// again. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/ext/vek_res_font.h"
#include "engine/ext/vek_text_tags.h"
#include "engine/res/glyph.h"
#include "engine/res/res_font.h"
#include "engine/scene/actors/vstyle_actor.h"

namespace engine {

class Font;

class VekTextField : public VStyleActor {
public:
    struct LayoutItem {
        enum class Kind : uint8_t { Glyph = 1, BitmapGlyph = 2, ColorChange = 3, Blink = 6, LineEnd = 9 };
        Kind kind = Kind::LineEnd;
        const VekGlyph* glyph = nullptr;  // Glyph: in the font's table
        Glyph bitmap;                     // BitmapGlyph: a copy of the font's glyph
        float x = 0;                      // Glyph: the origin; BitmapGlyph: the quad
        float y = 0;
        float width = 0;  // BitmapGlyph: the quad; LineEnd: the line's width
        float height = 0;
        Color color;      // ColorChange
        TextBlink blink;  // Blink
    };

    enum : uint8_t { kAlignStart = 0, kAlignMiddle = 1, kAlignEnd = 2 };

    VekTextField();
    ~VekTextField() override;

    void setFont(ResFont* font);
    ResFont* getFont() const { return _font.get(); }

    void setPage(int page);
    int getPage() const { return _page; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    void setLinesOffset(float offset);
    float getLinesOffset() const { return _linesOffset; }
    // 0 left, 1 middle, 2 right; any other value aligns left.
    void setHAlign(uint8_t align);
    uint8_t getHAlign() const { return _hAlign; }
    // 0 top, 1 middle, 2 bottom; any other value aligns top.
    void setVAlign(uint8_t align);
    uint8_t getVAlign() const { return _vAlign; }

    // Render parameters of distance-field bitmap fonts: no new layout.
    void setWeight(float weight) { _weight = weight; }
    float getWeight() const { return _weight; }
    void setContrast(float contrast) { _contrast = contrast; }
    float getContrast() const { return _contrast; }
    void setOutline(float outline) { _outline = outline; }
    float getOutline() const { return _outline; }
    void setOutlineColor(const Color& color) { _outlineColor = color; }
    const Color& getOutlineColor() const { return _outlineColor; }

    void setText(const std::string& text);
    const std::string& getText() const { return _text; }

    // Tags are read (enable) and then obeyed or consumed without effect (ignore).
    void enableTextTag(bool enable, bool ignore);
    bool tagsEnabled() const { return hasFlag(kFlagTagsEnabled); }
    bool tagsIgnored() const { return hasFlag(kFlagTagsIgnored); }

    void invalidate() { setFlag(kFlagLayoutDirty, true); }
    bool layoutDirty() const { return hasFlag(kFlagLayoutDirty); }

    // Lays the text out when it is dirty and there is a font. A font of
    // neither kind throws std::invalid_argument("fontRes type") and leaves
    // the field dirty.
    const std::vector<LayoutItem>& updateLayout();
    // The extent of the laid-out text (after updateLayout).
    const RectF& getTextRect();

    void doRender(const RenderState& state) override;

    // What a distance-field font is drawn with under a transform: the edge
    // contrast (automatic, from the drawn scale, unless set above 0), the
    // offset (the weight) and the outline's offset.
    struct DistanceFieldParams {
        float contrast = 0;
        float offset = 0;
        float outlineOffset = 0;
    };
    DistanceFieldParams distanceFieldParams(const AffineTransform& transform, int nativeSize) const;

protected:
    // A new size keeps the layout: an aligned text moves at the next change.
    void sizeChanged(const Vector2&) override {}

private:
    static constexpr uint16_t kFlagLayoutDirty = kFlagReserved1;
    static constexpr uint16_t kFlagTagsEnabled = kFlagReserved2;
    static constexpr uint16_t kFlagTagsIgnored = kFlagReserved3;

    struct Pen;
    // Stores a value that affects placement; only a change marks the layout.
    template <class T>
    void assignAndInvalidate(T& field, const T& value) {
        if (!(field == value)) {
            field = value;
            invalidate();
        }
    }
    bool fontChangedSinceLayout() const;
    void layOut();
    void placeOwnGlyph(Pen& pen, const VekResFont& font, uint32_t code);
    void placeBitmapGlyph(Pen& pen, const Font& font, uint32_t code);
    void align(float& minX, float& maxX, float& minY, float& maxY);
    void renderOwnFont(const RenderState& state, const VekResFont& font);
    void renderBitmapFont(const RenderState& state, const ResFont& font);

    std::vector<LayoutItem> _items;
    RectF _textRect;
    spResFont _font;
    int _page = 0;
    int _fontSize = 0;
    float _weight = 0.5f;
    float _contrast = -1.0f;
    float _outline = 0;
    Color _outlineColor = Color::black();
    float _linesOffset = 0;
    uint8_t _hAlign = kAlignStart;
    uint8_t _vAlign = kAlignStart;
    std::string _text;
    // Drawing a text without a font was reported (once per field until a font is set).
    bool _reportedNoFont = false;
    // What the last layout was made from, so that a refilled font is seen.
    uint32_t _laidOutRevision = 0;
    const Font* _laidOutEngineFont = nullptr;
};

using spVekTextField = intrusive_ptr<VekTextField>;

// The colour premultiplied by its own alpha scaled by `alpha` (0 to 255),
// each division truncating: what the field draws with.
Color premultipliedUnder(const Color& color, uint8_t alpha);

}  // namespace engine
