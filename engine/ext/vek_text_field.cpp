/*
 * Turns a text into a flat list of items in reading order: glyphs with positions, colour and blink
 * changes, and a line end closing each line. Setters only mark the layout dirty; updateLayout
 * rebuilds it when the mark is set or the font's content has changed. A run decodes the text
 * character by character, handles tags and line breaks itself and passes the rest to the placing
 * method for the font's kind, which advances a shared pen. Alignment comes last, because it needs
 * the finished line widths and extents.
 */
#include "engine/ext/vek_text_field.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/text.h"
#include "engine/res/font.h"

namespace engine {
namespace {

bool isDigitCode(uint32_t code) { return code >= '0' && code <= '9'; }

// How far the glyph is pulled left after the previous one: the narrowest
// gap between their ink profiles, at most half the narrower advance
// (rounded up), less the gap the font keeps between glyphs.
int kerning(const VekGlyph& previous, const VekGlyph& glyph, int threshold) {
    // The largest sum two byte-sized bands can give, so the first band always replaces or equals
    // it.
    int gap = 255 * 2;
    for (int band = 0; band < VekGlyph::kBands; ++band)
        gap = std::min(gap, int(previous.kern_right[band]) + int(glyph.kern_left[band]));
    // With widths 9 and 6 the cap is (6 + 1) / 2 = 3, so a gap of 5 counts as 3; a threshold of 2
    // leaves a pull of 1. Where the inks already touch, the gap is 0 and the result is -2, which
    // pushes the glyph to the right.
    const int k = std::min(gap, (std::min(int(previous.size.width), int(glyph.size.width)) + 1) / 2);
    return k - threshold;
}

}  // namespace

// The state of one layout run.
struct VekTextField::Pen {
    float x = 0;
    float y = 0;
    float spacing = 0;
    // A counter, not a switch: digits are monospaced while it is 1 or more. After two "off" tags
    // it stands at -1, and two "on" tags are needed to get back to 1.
    int monoDigits = 1;
    const VekGlyph* previous = nullptr;
    // The extents start at the origin, so an empty text yields an empty rectangle at 0, 0.
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // Own font metrics.
    int spaceAdvance = 0;
    int threshold = 0;
    // Bitmap font metrics.
    float scale = 1;
    float lineHeight = 0;
    float lineStep = 0;
};

Color premultipliedUnder(const Color& color, uint8_t alpha) {
    // The alpha is scaled first and the channels are multiplied by the result, so colour and alpha
    // fade together.
    const uint8_t a = multiplyChannel(color.a(), alpha);
    return Color(multiplyChannel(color.r(), a), multiplyChannel(color.g(), a), multiplyChannel(color.b(), a), a);
}

VekTextField::VekTextField() {
    setFlag(kFlagLayoutDirty, true);
    setFlag(kFlagTagsEnabled, true);
}

VekTextField::~VekTextField() = default;

void VekTextField::setFont(ResFont* font) {
    if (_font.get() == font)
        return;
    _font = font;
    _reportedNoFont = false;
    invalidate();
}

// The page matters to placement because the height of the text's extent is read from the glyph
// images of that page.
void VekTextField::setPage(int page) { assignAndInvalidate(_page, page); }
void VekTextField::setFontSize(int size) { assignAndInvalidate(_fontSize, size); }
void VekTextField::setLinesOffset(float offset) { assignAndInvalidate(_linesOffset, offset); }
void VekTextField::setHAlign(uint8_t align) { assignAndInvalidate(_hAlign, align); }
void VekTextField::setVAlign(uint8_t align) { assignAndInvalidate(_vAlign, align); }
void VekTextField::setText(const std::string& text) { assignAndInvalidate(_text, text); }

void VekTextField::enableTextTag(bool enable, bool ignore) {
    if (enable != tagsEnabled()) {
        setFlag(kFlagTagsEnabled, enable);
        invalidate();
    }
    if (ignore != tagsIgnored()) {
        setFlag(kFlagTagsIgnored, ignore);
        invalidate();
    }
}

// Needs a font to be set; updateLayout checks that first. Glyph items point into the font's own
// table, so a new revision means they must be rebuilt before use.
bool VekTextField::fontChangedSinceLayout() const {
    if (auto* own = dynamic_cast<const VekResFont*>(_font.get()))
        return own->getData().revision() != _laidOutRevision;
    return _font->getFont() != _laidOutEngineFont;
}

const std::vector<VekTextField::LayoutItem>& VekTextField::updateLayout() {
    if (_font && (layoutDirty() || fontChangedSinceLayout()))
        layOut();
    return _items;
}

const RectF& VekTextField::getTextRect() {
    updateLayout();
    return _textRect;
}

void VekTextField::layOut() {
    Pen pen;
    const auto* own = dynamic_cast<const VekResFont*>(_font.get());
    const Font* bitmap = own ? nullptr : _font->getFont();
    if (own) {
        const int h = own->getData().height;
        pen.lineHeight = pen.lineStep = float(h);
        // A height of 20 gives a space of 20 / 4 + 1 = 6 and a kept gap of (6 + 4) / 5 = 2, a
        // fifth of the space rounded up.
        pen.spaceAdvance = (h >> 2) + 1;
        pen.threshold = (pen.spaceAdvance + 4) / 5;
    } else if (bitmap) {
        int nativeSize = 0;
        // Only a distance-field font with a size set is scaled: size 24 on a native size of 48
        // gives 0.5. Other bitmap fonts keep their native size.
        if (_fontSize != 0 && _font->isDistanceField(nativeSize) && nativeSize != 0)
            pen.scale = float(_fontSize) / float(nativeSize);
        pen.lineHeight = pen.scale * float(bitmap->getLineHeight());
        pen.lineStep = pen.scale * float(bitmap->getBaseline());
    } else {
        // Thrown before the dirty mark is cleared and the items are dropped, so the former layout
        // survives and the next call tries again.
        throw std::invalid_argument("fontRes type");
    }
    setFlag(kFlagLayoutDirty, false);
    _laidOutRevision = own ? own->getData().revision() : 0;
    _laidOutEngineFont = bitmap;
    _items.clear();

    const bool tags = tagsEnabled();
    const bool obeyTags = !tagsIgnored();
    // One buffer for the tags of every layout (main thread only), so that a
    // layout of a field whose item list has its size allocates nothing.
    static std::string tag;
    const char* at = _text.c_str();
    const char* const end = _text.c_str() + _text.size();
    while (at < end) {
        uint32_t code = 0;
        at = getNextUtf8Char(code, at);
        if (code == 0)
            break;
        if (code == '{' && tags) {
            tag.clear();
            bool closed = false;
            while (at < end) {
                uint32_t c = 0;
                at = getNextUtf8Char(c, at);
                if (c == 0)
                    break;
                if (c == '}') {
                    closed = true;
                    break;
                }
                // Cutting a larger code to one byte could turn it into a valid letter, as 0x141
                // would become 0x41, "A"; a zero byte prevents that.
                tag.push_back(c > 254 ? '\0' : char(c));
            }
            if (!closed)
                break;  // the text ends inside the tag
            if (!obeyTags)
                continue;
            const TextTag meaning = parseTextTag(tag);
            switch (meaning.kind) {
            case TextTag::Kind::Color:
            case TextTag::Kind::Blink: {
                LayoutItem item;
                item.kind = meaning.kind == TextTag::Kind::Color ? LayoutItem::Kind::ColorChange : LayoutItem::Kind::Blink;
                item.color = meaning.color;
                item.blink = meaning.blink;
                _items.push_back(item);
                break;
            }
            case TextTag::Kind::MonoDigitsOn: ++pen.monoDigits; break;
            case TextTag::Kind::MonoDigitsOff: --pen.monoDigits; break;
            case TextTag::Kind::Spacing: pen.spacing = meaning.spacing; break;
            case TextTag::Kind::None: break;
            }
            continue;
        }
        if (code == '\r' || code == '\n') {
            // A carriage return and line feed in either order count as one break, while two equal
            // characters in a row remain two breaks.
            if (at < end) {
                const uint32_t pair = code == '\r' ? '\n' : '\r';
                if (uint8_t(*at) == pair)
                    ++at;
            }
            LayoutItem item;
            item.kind = LayoutItem::Kind::LineEnd;
            item.width = pen.x;
            _items.push_back(item);
            pen.y += pen.lineStep + _linesOffset;
            pen.x = 0;
            continue;
        }
        if (own)
            placeOwnGlyph(pen, *own, code);
        else
            placeBitmapGlyph(pen, *bitmap, code);
    }
    // The last line gets its end item too, even when empty, since alignment takes each line's
    // width from that item.
    LayoutItem last;
    last.kind = LayoutItem::Kind::LineEnd;
    last.width = pen.x;
    _items.push_back(last);
    // Must run before the rectangle is made, because it moves the extents along with the items.
    align(pen.minX, pen.maxX, pen.minY, pen.maxY);
    _textRect = RectF(pen.minX, pen.minY, pen.maxX - pen.minX, pen.maxY - pen.minY);
}

void VekTextField::placeOwnGlyph(Pen& pen, const VekResFont& font, uint32_t code) {
    const VekFontData& data = font.getData();
    const VekGlyph* g = data.findGlyph(code);
    if (!g) {
        // A character without a glyph breaks the pair, so the next glyph is not kerned against the
        // one before it.
        pen.previous = nullptr;
        // The font's space is the pen's step of its height; any other
        // character it lacks takes no room.
        if (code == ' ') {
            pen.x += float(pen.spaceAdvance) + pen.spacing;
            pen.maxX = std::max(pen.maxX, pen.x);
        } else {
            font.noteMissing(code, "left out");
        }
        return;
    }
    float x = pen.x;
    float advance = float(g->size.width);
    // The digit is centred in the common cell: width 7 in a cell of 10 is moved by 1.5, rounded to
    // 2, and the pen advances by the full 10.
    if (pen.monoDigits >= 1 && isDigitCode(g->id)) {
        const float cell = float(data.getMaxDigitWidth());
        x = pen.x + std::round((cell - float(g->size.width)) * 0.5f);
        advance = cell;
    } else if (pen.previous && !(pen.monoDigits >= 1 && isDigitCode(pen.previous->id))) {
        const int adjust = kerning(*pen.previous, *g, pen.threshold);
        x = pen.x - float(adjust);
        // The pull shortens the advance as well, so the pen ends at the glyph's right edge: from
        // 30, with width 8 and a pull of 2, the glyph sits at 28 and the pen moves to 36.
        advance = float(int(g->size.width) - adjust);
    }
    LayoutItem item;
    item.kind = LayoutItem::Kind::Glyph;
    item.glyph = g;
    item.x = x;
    item.y = pen.y;
    _items.push_back(item);
    pen.minX = std::min(pen.minX, pen.x);
    pen.maxX = std::max(pen.maxX, pen.x + advance);
    pen.minY = std::min(pen.minY, pen.y);
    // A page the glyph has no image on gives it no height.
    if (const VekGlyphPage* e = g->page(_page))
        pen.maxY = std::max(pen.maxY, pen.y + float(e->pos.y) + float(e->size.h));
    pen.x += advance + pen.spacing;
    pen.previous = g;
}

void VekTextField::placeBitmapGlyph(Pen& pen, const Font& font, uint32_t code) {
    const Glyph* g = font.getGlyph(int(code));
    if (!g) {
        font.noteMissing(int(code), "left out");
        return;
    }
    const float s = pen.scale;
    LayoutItem item;
    item.kind = LayoutItem::Kind::BitmapGlyph;
    item.bitmap = *g;
    item.x = pen.x + s * g->offset.x;
    // The glyph's offset counts from the baseline: baseline 20, offset -15 and scale 0.5 put the
    // quad 2.5 below the pen.
    item.y = pen.y + s * (float(font.getBaseline()) + g->offset.y);
    item.width = s * g->size.x;
    item.height = s * g->size.y;
    _items.push_back(item);
    pen.minX = std::min(pen.minX, pen.x);
    pen.minY = std::min(pen.minY, pen.y);
    pen.x += s * g->advance.x;
    // Taken before the spacing is added, so the extent leaves out the spacing after the last
    // glyph, whereas the line's width includes it.
    pen.maxX = std::max(pen.maxX, pen.x);
    pen.x += pen.spacing;
    pen.maxY = std::max(pen.maxY, pen.y + pen.lineHeight);
}

void VekTextField::align(float& minX, float& maxX, float& minY, float& maxY) {
    const auto moves = [](const LayoutItem& item) {
        return item.kind == LayoutItem::Kind::Glyph || item.kind == LayoutItem::Kind::BitmapGlyph;
    };
    if (_hAlign == kAlignEnd || _hAlign == kAlignMiddle) {
        const float w = getWidth();
        const float factor = _hAlign == kAlignEnd ? 1.0f : 0.5f;
        float shift = 0;
        // Walking backwards meets a line's end before its glyphs, so the shift is known in time.
        // In a field 100 wide, a line of 60 moves by 20 for middle and 40 for right.
        for (auto it = _items.rbegin(); it != _items.rend(); ++it) {
            if (it->kind == LayoutItem::Kind::LineEnd)
                shift = (w - it->width) * factor;
            else if (moves(*it))
                it->x += shift;
        }
        if (_hAlign == kAlignEnd) {
            minX = w - maxX;
            maxX = w;
        } else {
            // An extent of 60 in a width of 100 becomes 20 to 80.
            minX = (w - maxX) * 0.5f;
            maxX += minX;
        }
    }
    if (_vAlign == kAlignEnd || _vAlign == kAlignMiddle) {
        const float h = getHeight();
        // All lines move by one shift, so their distances stay the same; it is negative when the
        // text is taller than the field.
        const float shift = _vAlign == kAlignEnd ? h - maxY : (h - maxY) * 0.5f;
        if (shift != 0) {
            for (LayoutItem& item : _items)
                if (moves(item))
                    item.y += shift;
            minY += shift;
            maxY += shift;
        }
    }
}

}  // namespace engine
