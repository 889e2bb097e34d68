#pragma once
// The actor that shows a text: plain (every character drawn, a line feed
// breaks the line) or markup ("div" spans with a colour, "br" breaks).
// Setters only record the change; the node tree and the text rectangle are
// rebuilt the next time drawing, a hit test or a query needs them.
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/rect.h"
#include "engine/scene/actors/vstyle_actor.h"
#include "engine/scene/text/aligner.h"
#include "engine/scene/text/text_style.h"

namespace engine {

class ResFont;

namespace text {
class Node;
struct Symbol;
}  // namespace text

class TextField : public VStyleActor {
public:
    enum : uint16_t {
        kFlagHtml = kFlagReserved1,
        kFlagRebuild = kFlagReserved2,
    };

    // With the system resources present the font is their "system" font.
    TextField();
    ~TextField() override;

    // Plain text; a rebuild only when the text differs.
    void setText(std::string_view text);
    void setText(const std::wstring& text);
    // Markup text; a rebuild only when the text differs.
    void setHtmlText(const std::string& text);
    void setHtmlText(const std::wstring& text);

    void setFont(ResFont* font);
    void setHAlign(TextStyle::HorizontalAlign align);
    void setVAlign(TextStyle::VerticalAlign align);
    void setAlign(TextStyle::VerticalAlign vertical, TextStyle::HorizontalAlign horizontal);
    void setLinesOffset(int offset);
    void setKerning(int kerning);
    void setMultiline(bool multiline);
    void setBreakLongWords(bool breakLongWords);
    void setFontSize(int size);
    // The new style, except that alignments and font size of 0 keep the current ones.
    void setStyle(const TextStyle& style);
    // Drawing parameters of distance-field fonts: no rebuild.
    void setOutline(float outline) { _style.outline = outline; }
    void setWeight(float weight) { _style.weight = weight; }
    void setOutlineColor(const Color& color) { _style.outlineColor = color; }

    const std::string& getText() const { return _text; }
    ResFont* getFont() const { return _style.font; }
    TextStyle::HorizontalAlign getHAlign() const { return _style.hAlign; }
    TextStyle::VerticalAlign getVAlign() const { return _style.vAlign; }
    int getLinesOffset() const { return _style.linesOffset; }
    int getKerning() const { return _style.kerning; }
    bool getMultiline() const { return _style.multiline; }
    bool getBreakLongWords() const { return _style.breakLongWords; }
    int getFontSize() const { return _style.fontSize; }
    float getOutline() const { return _style.outline; }
    float getWeight() const { return _style.weight; }
    const Color& getOutlineColor() const { return _style.outlineColor; }
    const TextStyle& getStyle() const { return _style; }
    bool isHtml() const { return hasFlag(kFlagHtml); }
    bool isRebuildPending() const { return hasFlag(kFlagRebuild); }

    // Each rebuilds first when a rebuild is pending.
    text::Node* getRootNode();
    // Throws std::runtime_error "aligner: no font" when the font resource
    // gives no font (a bitmap font not delivered yet): the layout waits.
    // A text whose tree could not be built (the engine objects ran out)
    // throws that failure's text until the text or the layout changes.
    const Rect& getTextRect();
    // The index-th symbol in text order, or null.
    text::Symbol* getSymbol(int index);

    spActor clone(CopyOptions options = 0) const override;
    using VStyleActor::copyFrom;
    virtual void copyFrom(const TextField& source, CopyOptions options = 0);

    // Only the text rectangle (widened by the extended click area) is hit.
    bool isOn(const Vector2& localPoint) override;
    void doRender(const RenderState& state) override;
    bool getOwnBounds(RectF& bounds) const override;
    void sizeChanged(const Vector2& size) override;

    void serialize(SerializeData* data) override;
    void deserialize(const DeserializeData* data) override;
    std::string dump() const override;

private:
    void requestRebuild() { setFlag(kFlagRebuild, true); }
    void rebuild();
    // The node tree of the text; throws std::bad_alloc when the memory for
    // it runs out.
    void buildTree();
    void destroyTree();

    std::string _text;
    TextStyle _style;
    text::Node* _root = nullptr;
    // The root is a plain text node, which a new plain text refills in place.
    bool _plainRoot = false;
    // The aligner's line list, kept for the next rebuild.
    text::AlignerLine _alignerLine;
    Rect _textRect;
    // A missing font, or a font resource without a font, is reported once,
    // not every frame.
    bool _reportedNoFont = false;
    // Why the last rebuild could not build the text's tree; empty after one
    // that could.
    std::string _buildFailure;
};

using spTextField = intrusive_ptr<TextField>;

}  // namespace engine
