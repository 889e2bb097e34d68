#pragma once
// The run-time glyph table of one font at one size, with its metrics (size,
// baseline distance, line height), the scale between the font's pixels and
// the layout's, and whether its pages are signed distance fields. Font
// resources create and fill it; the text layout reads it. A font never reads
// files itself. Main thread only once filled.
#include <unordered_map>

#include "engine/core/object.h"
#include "engine/res/glyph.h"
#include "engine/res/missing_glyphs.h"

namespace engine {

class Font : public ObjectBase {
public:
    Font();
    ~Font() override;

    // Names the font and stores its metrics; called once, right after construction.
    void init(const char* name, int size, int baseline, int lineHeight, bool sdf);

    // Stores a copy (one more texture reference). The first glyph of a code wins.
    void addGlyph(const Glyph& glyph);
    // The stored glyph of the code, or null. A miss asks loadGlyph, which
    // may fill the table on demand. The pointer stays valid while the font lives.
    const Glyph* getGlyph(int code) const;

    // Tells, once per character, that the layout met a character the font
    // lacks and what it shows instead (missing_glyphs.h); a font without any
    // glyph yet (its letters have not arrived) lacks nothing in particular.
    void noteMissing(int code, const char* instead) const {
        if (!_glyphs.empty())
            _missing.met(getName(), uint32_t(code), instead);
    }

    int getSize() const { return _size; }
    int getBaseline() const { return _baseline; }
    int getLineHeight() const { return _lineHeight; }
    float getScale() const { return _scale; }
    void setScale(float scale) { _scale = scale; }
    bool isSDF() const { return _sdf; }
    size_t getGlyphCount() const { return _glyphs.size(); }

protected:
    // The hook for fonts that make glyphs on demand: answers whether it
    // produced the glyph. The base font has none to give.
    virtual bool loadGlyph(int code, Glyph& glyph) { return false; }

private:
    bool hasOwnLoadGlyph() const;

    // Node-based, so stored glyphs never move when the table grows.
    std::unordered_map<int, Glyph> _glyphs;
    mutable MissingGlyphs _missing;
    float _scale = 1.0f;
    bool _sdf = false;
    int _size = 0;
    int _baseline = 0;
    int _lineHeight = 0;
};

}  // namespace engine
