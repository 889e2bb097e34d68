#include "engine/scene/text/text_field.h"

#include <cmath>
#include <new>
#include <sstream>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/res/font.h"
#include "engine/res/res_font.h"
#include "engine/res/resources.h"
#include "engine/res/system_resources.h"
#include "engine/scene/actor_creator.h"
#include "engine/scene/draw/material.h"
#include "engine/scene/text/aligner.h"
#include "engine/scene/text/text_builder.h"
#include "engine/scene/text/text_node.h"

namespace engine {

namespace {

// Truncation toward zero that stays defined for sizes an int cannot hold.
int truncateSize(float value) {
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return 0;
    return int(value);
}

int truncateCoordinate(float value, bool& ok) {
    ok = value > -2147483648.0f && value < 2147483648.0f;
    return ok ? int(value) : 0;
}

}  // namespace

TextField::TextField() {
    setFlag(kFlagRebuild, true);
    setFlag(kFlagHtml, false);
    if (Resources* system = system_resources::get())
        _style.font = system->getResFont("system", ReportError);
}

TextField::~TextField() { destroyTree(); }

void TextField::destroyTree() {
    delete _root;
    _root = nullptr;
    _plainRoot = false;
}

void TextField::setText(std::string_view text) {
    setFlag(kFlagHtml, false);
    if (_text != text) {
        _text = text;
        requestRebuild();
    }
}

void TextField::setText(const std::wstring& text) { setText(wideToUtf8(text)); }

void TextField::setHtmlText(const std::string& text) {
    setFlag(kFlagHtml, true);
    if (_text != text) {
        _text = text;
        requestRebuild();
    }
}

void TextField::setHtmlText(const std::wstring& text) { setHtmlText(wideToUtf8(text)); }

void TextField::setFont(ResFont* font) {
    _style.font = font;
    _reportedNoFont = false;
    requestRebuild();
}

void TextField::setHAlign(TextStyle::HorizontalAlign align) {
    _style.hAlign = align;
    requestRebuild();
}

void TextField::setVAlign(TextStyle::VerticalAlign align) {
    _style.vAlign = align;
    requestRebuild();
}

void TextField::setAlign(TextStyle::VerticalAlign vertical, TextStyle::HorizontalAlign horizontal) {
    _style.vAlign = vertical;
    _style.hAlign = horizontal;
    requestRebuild();
}

void TextField::setLinesOffset(int offset) {
    _style.linesOffset = offset;
    requestRebuild();
}

void TextField::setKerning(int kerning) {
    _style.kerning = kerning;
    requestRebuild();
}

void TextField::setMultiline(bool multiline) {
    _style.multiline = multiline;
    requestRebuild();
}

void TextField::setBreakLongWords(bool breakLongWords) {
    _style.breakLongWords = breakLongWords;
    requestRebuild();
}

void TextField::setFontSize(int size) {
    _style.fontSize = size;
    requestRebuild();
}

void TextField::setStyle(const TextStyle& style) {
    const TextStyle current = _style;
    _style = style;
    if (style.hAlign == TextStyle::HALIGN_DEFAULT)
        _style.hAlign = current.hAlign;
    if (style.vAlign == TextStyle::VALIGN_DEFAULT)
        _style.vAlign = current.vAlign;
    if (style.fontSize == 0)
        _style.fontSize = current.fontSize;
    if (_style.font != current.font)
        _reportedNoFont = false;
    requestRebuild();
}

void TextField::rebuild() {
    if (!hasFlag(kFlagRebuild))
        return;
    // Without a font (none set, and no system resources to lend theirs) a
    // text would draw nothing without a word: said once per field.
    if (!_style.font) {
        if (!_text.empty() && !_reportedNoFont) {
            log::warning("TextField '%s' has no font: its text \"%.40s\" is not shown (give it one with setFont)",
                         getName().c_str(), _text.c_str());
            _reportedNoFont = true;
        }
        return;
    }
    setFlag(kFlagRebuild, false);
    _buildFailure.clear();

    // A text too large for the memory left (markup of millions of parts
    // needs as many engine objects) is not shown, and the field says why
    // once; drawing goes on without it. It is tried again when the text or
    // the layout changes.
    try {
        buildTree();
    } catch (const std::bad_alloc& error) {
        destroyTree();
        _textRect = Rect();
        _buildFailure = error.what();
        log::errorFormatted("TextField '%s': its text is not shown: %s", getName().c_str(), _buildFailure.c_str());
        return;
    }

    // A font resource without a font (a bitmap font not delivered yet, or
    // one whose description could not be read): the layout would fail on
    // every frame and take the script world down with it, so the field draws
    // nothing instead and says so once. The layout stays pending, to run
    // once the font is there.
    if (!_style.font->getFont(nullptr, _style.fontSize)) {
        if (!_reportedNoFont) {
            log::errorFormatted("TextField '%s': font '%s' has no glyphs to lay the text out with",
                                getName().c_str(), _style.font->getName().c_str());
            _reportedNoFont = true;
        }
        _textRect = Rect();
        setFlag(kFlagRebuild, true);
        return;
    }

    text::Aligner aligner(_style, _alignerLine);
    aligner.setArea(truncateSize(getWidth()), truncateSize(getHeight()));
    aligner.begin();
    _root->resizeTree(aligner);
    aligner.end();
    _root->finalizeTree(aligner);

    const Rect& b = aligner.getBounds();
    const float s = aligner.getScale();
    _textRect = Rect(truncateSize(float(b.x) / s), truncateSize(float(b.y) / s), truncateSize(float(b.w) / s),
                     truncateSize(float(b.h) / s));
}

void TextField::buildTree() {
    // A plain text after a plain text keeps its node and the node's symbol
    // storage, so that a field whose text changes every frame stops allocating.
    if (hasFlag(kFlagHtml)) {
        destroyTree();
        text::TextBuilder builder;
        _root = builder.parse(_text);
    } else if (_root && _plainRoot) {
        static_cast<text::TextNode*>(_root)->setText(_text.c_str());
    } else {
        destroyTree();
        _root = new text::TextNode(_text.c_str());
        _plainRoot = true;
    }
}

text::Node* TextField::getRootNode() {
    rebuild();
    return _root;
}

const Rect& TextField::getTextRect() {
    rebuild();
    // A script must tell a font that has not arrived from an empty text,
    // and a text that could not be built from one that is empty.
    if (_style.font && !_style.font->getFont(nullptr, _style.fontSize))
        throw std::runtime_error("aligner: no font");
    if (!_buildFailure.empty())
        throw std::runtime_error(_buildFailure);
    return _textRect;
}

text::Symbol* TextField::getSymbol(int index) {
    rebuild();
    if (!_root || index < 0)
        return nullptr;
    return _root->getSymbol(index);
}

spActor TextField::clone(CopyOptions options) const { return cloneActor(*this, options); }

void TextField::copyFrom(const TextField& source, CopyOptions options) {
    VStyleActor::copyFrom(source, options);
    _text = source._text;
    _style = source._style;
    _textRect = source._textRect;
    _reportedNoFont = false;
    destroyTree();
    setFlag(kFlagHtml, source.hasFlag(kFlagHtml));
    requestRebuild();
}

bool TextField::isOn(const Vector2& localPoint) {
    rebuild();
    bool okX = false, okY = false;
    const int x = truncateCoordinate(localPoint.x, okX);
    const int y = truncateCoordinate(localPoint.y, okY);
    if (!okX || !okY)
        return false;
    const long long e = getExtendedClickArea();
    const Rect& r = _textRect;
    return x >= r.x - e && y >= r.y - e && x < (long long)r.x + r.w + e && y < (long long)r.y + r.h + e;
}

void TextField::doRender(const RenderState& state) {
    if (state.material)
        state.material->renderText(this, state);
}

bool TextField::getOwnBounds(RectF& bounds) const {
    TextField* self = const_cast<TextField*>(this);
    self->rebuild();
    bounds = RectF(float(_textRect.x), float(_textRect.y), float(_textRect.w), float(_textRect.h));
    return true;
}

void TextField::sizeChanged(const Vector2&) { requestRebuild(); }

void TextField::serialize(SerializeData* data) {
    VStyleActor::serialize(data);
    pugi::xml_node node = data->node;
    if (!_text.empty())
        node.append_attribute("text").set_value(_text.c_str());
    if (_style.fontSize)
        node.append_attribute("fontsize2scale").set_value(_style.fontSize);
    if (_style.linesOffset)
        node.append_attribute("linesOffset").set_value(_style.linesOffset);
    if (_style.kerning)
        node.append_attribute("kerning").set_value(_style.kerning);
    if (_style.vAlign)
        node.append_attribute("valign").set_value(int(_style.vAlign));
    if (_style.hAlign)
        node.append_attribute("halign").set_value(int(_style.hAlign));
    if (_style.multiline)
        node.append_attribute("multiline").set_value(true);
    if (_style.breakLongWords)
        node.append_attribute("breakLongWords").set_value(true);
    if (_style.font)
        node.append_attribute("font").set_value(_style.font->getName().c_str());
    node.set_name("TextField");
}

void TextField::deserialize(const DeserializeData* data) {
    VStyleActor::deserialize(data);
    pugi::xml_node node = data->node;
    _style.vAlign = static_cast<TextStyle::VerticalAlign>(node.attribute("valign").as_int(0));
    _style.hAlign = static_cast<TextStyle::HorizontalAlign>(node.attribute("halign").as_int(0));
    _style.multiline = node.attribute("multiline").as_bool(false);
    _style.breakLongWords = node.attribute("breakLongWords").as_bool(false);
    _style.fontSize = node.attribute("fontsize2scale").as_int(0);
    _style.linesOffset = node.attribute("linesOffset").as_int(0);
    _style.kerning = node.attribute("kerning").as_int(0);
    const char* fontName = node.attribute("font").as_string();
    if (fontName && *fontName) {
        creator fallback;
        creator* factory = data->factory ? data->factory : &fallback;
        if (ResFont* font = factory->getResFont(fontName)) {
            _style.font = font;
            _reportedNoFont = false;
        }
    }
    requestRebuild();
    setText(std::string(node.attribute("text").as_string("")));
}

std::string TextField::dump() const {
    std::ostringstream out;
    out << "{TextField}\n" << dumpStyle();
    out << " text=<div c='2b1a94'>'<![CDATA[";
    if (_text.size() > 15)
        out << _text.substr(0, 15) << "...";
    else
        out << _text;
    out << "']]></div>";
    const std::string style = TextStyle::dump(_style, true);
    if (!style.empty())
        out << " textStyle={" << style << "}";
    if (hasFlag(kFlagHtml))
        out << " htmlMode";
    // Laid out as drawing would; a missing font leaves an empty rectangle.
    const_cast<TextField*>(this)->rebuild();
    const Rect& r = _textRect;
    out << " textRect=(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
    out << "\n" << Actor::dump();
    return out.str();
}

}  // namespace engine
