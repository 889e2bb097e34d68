/*
 * Cuts the current frame into columns and rows at its guides and draws one quad per cell, so that
 * the middle can fill the actor. Setters, size changes and new frames just clear _prepared;
 * prepare() then rebuilds both grids through buildBox9Axis before they are drawn or read. A new
 * input to the layout has to clear that flag too, or the old grid stays in use. A frame with a
 * ResAnim also replaces guides and modes, so custom ones must be set after the frame.
 */
#include "engine/scene/actors/box9_sprite.h"

#include <cstdio>
#include <sstream>

#include "engine/render/std_renderer.h"
#include "engine/res/res_anim.h"
#include "engine/res/resources.h"
#include "engine/res/system_resources.h"
#include "engine/scene/actor_creator.h"
#include "engine/scene/serialize_text.h"

namespace engine {

namespace {

const char* modeName(int mode) {
    switch (mode) {
        case Box9Sprite::TILING: return "tiling";
        case Box9Sprite::TILING_FULL: return "tiling_full";
        case Box9Sprite::STRETCHING: return "stretching";
        default: return "";
    }
}

}  // namespace

Box9Sprite::Box9Sprite() {
    // The system's button panel is the default picture when those resources
    // are loaded; the size stays 0 by 0 either way.
    if (Resources* system = system_resources::get()) {
        if (ResAnim* button = system->getResAnim("btn", ReportError))
            setResAnim(button, 0, 0);
    }
}

// The second guide of an axis may be 0 and then stands for the frame's far edge: 10 and 0 on a
// frame 30 wide give a first border of 10, a middle of 20 and no last border.
void Box9Sprite::setGuides(float x1, float x2, float y1, float y2) {
    _guideX1 = x1;
    _guideX2 = x2;
    _guideY1 = y1;
    _guideY2 = y2;
    _prepared = false;
}

void Box9Sprite::setHorizontalGuides(float x1, float x2) {
    _guideX1 = x1;
    _guideX2 = x2;
    _prepared = false;
}

void Box9Sprite::setVerticalGuides(float y1, float y2) {
    _guideY1 = y1;
    _guideY2 = y2;
    _prepared = false;
}

void Box9Sprite::setVerticalMode(StretchMode mode) {
    _vertical = mode;
    _prepared = false;
}

void Box9Sprite::setHorizontalMode(StretchMode mode) {
    _horizontal = mode;
    _prepared = false;
}

spActor Box9Sprite::clone(copyOptions options) const { return cloneActor(*this, options); }

void Box9Sprite::copyFrom(const Box9Sprite& source, copyOptions options) {
    Sprite::copyFrom(source, options);
    // The grids travel with _prepared, since a copied true holds only for the grids it was set
    // for. Coming after the base copy, these values win over whatever its hooks may have written.
    _prepared = source._prepared;
    _vertical = source._vertical;
    _horizontal = source._horizontal;
    _guideX1 = source._guideX1;
    _guideX2 = source._guideX2;
    _guideY1 = source._guideY1;
    _guideY2 = source._guideY2;
    _columns = source._columns;
    _rows = source._rows;
}

void Box9Sprite::setAnimFrame(const AnimationFrame& frame) {
    const Vector2 size = getSize();
    Sprite::setAnimFrame(frame);
    setSize(size);
}

RectF Box9Sprite::getLocalBounds() const { return Actor::getLocalBounds(); }

bool Box9Sprite::isOn(const Vector2& localPoint) { return Actor::isOn(localPoint); }

void Box9Sprite::sizeChanged(const Vector2& size) {
    Sprite::sizeChanged(size);
    _prepared = false;
}

void Box9Sprite::animFrameChanged(const AnimationFrame& frame) {
    _prepared = false;
    const ResAnim* resAnim = frame.getResAnim();
    if (!resAnim)
        return;
    // Attributes left out put the guides at both ends of the picture, so there are no borders and
    // the whole of it stretches.
    _guideX1 = resAnim->getAttribute("guideX1").as_float(0);
    _guideX2 = resAnim->getAttribute("guideX2").as_float(resAnim->getW());
    _guideY1 = resAnim->getAttribute("guideY1").as_float(0);
    _guideY2 = resAnim->getAttribute("guideY2").as_float(resAnim->getH());
    _vertical = StretchMode(resAnim->getAttribute("vertical").as_uint(STRETCHING));
    _horizontal = StretchMode(resAnim->getAttribute("horizontal").as_uint(STRETCHING));
}

void Box9Sprite::prepare() {
    if (_prepared)
        return;
    const RectF& src = _frame.getSrcRect();
    const RectF& dest = _frame.getDestRect();

    // For a frame 30 wide that is filled completely, guides 10 and 20 and an actor 95 wide,
    // stretching gives the boundaries 0, 10, 85, 95. TILING gives 0, 10, 20 and so on to 80, then
    // 90, ending 5 short; TILING_FULL goes from 80 to 85 and 95.
    Box9Axis horizontal;
    horizontal.size = getWidth();
    horizontal.source = src.getX();
    horizontal.sourceSize = src.getWidth();
    horizontal.dest = dest.getX();
    horizontal.destSize = dest.getWidth();
    horizontal.frameSize = _frame.getW();
    horizontal.guide1 = _guideX1;
    horizontal.guide2 = _guideX2;
    horizontal.mode = _horizontal;
    buildBox9Axis(horizontal, _columns);

    Box9Axis vertical;
    vertical.size = getHeight();
    vertical.source = src.getY();
    vertical.sourceSize = src.getHeight();
    vertical.dest = dest.getY();
    vertical.destSize = dest.getHeight();
    vertical.frameSize = _frame.getH();
    vertical.guide1 = _guideY1;
    vertical.guide2 = _guideY2;
    vertical.mode = _vertical;
    buildBox9Axis(vertical, _rows);

    _prepared = true;
}

void Box9Sprite::doRender(const RenderState& state) {
    prepare();
    STDRenderer* renderer = beginFrameRender(state);
    if (!renderer)
        return;

    renderer->setTextures(_frame.getBaseTexture(), _frame.getAlphaTexture(), _frame.isPremultiplied());
    renderer->setBlendMode(getBlendMode());
    renderer->setTransform(state.transform);
    // state.alpha already holds the actor's own alpha, multiplied in by calcRenderState, so only
    // the colour's alpha is left to apply.
    const Color color = getColor().withAlpha(multiplyChannel(getColor().a(), state.alpha));

    const std::vector<float>& xs = _columns.positions;
    const std::vector<float>& ys = _rows.positions;
    // N boundaries enclose N - 1 cells: stretching both ways has four per axis, hence nine quads.
    // An unknown mode leaves two boundaries, so its axis shows the first border alone.
    const int columns = static_cast<int>(xs.size()) - 1;
    const int rows = static_cast<int>(ys.size()) - 1;
    for (int i = 0; i < rows; ++i) {
        float v0 = 0, v1 = 0;
        box9SourceSpan(_rows, i, rows, v0, v1);
        for (int j = 0; j < columns; ++j) {
            float u0 = 0, u1 = 0;
            box9SourceSpan(_columns, j, columns, u0, u1);
            // A flipped frame runs its texture span backwards, so these source extents can be
            // negative.
            const RectF source(u0, v0, u1 - u0, v1 - v0);
            const RectF destination(xs[j], ys[i], xs[j + 1] - xs[j], ys[i + 1] - ys[i]);
            renderer->addQuad(color, source, destination);
        }
    }
}

void Box9Sprite::serialize(SerializeData* data) {
    Sprite::serialize(data);
    pugi::xml_node node = data->node;
    node.remove_attribute("size");
    if (getWidth() != 0 || getHeight() != 0) {
        char buffer[255];
        printfToBuffer(buffer, "%g,%g", double(getWidth()), double(getHeight()));
        node.append_attribute("size").set_value(buffer);
    }
    node.set_name("Box9Sprite");
}

void Box9Sprite::deserialize(const DeserializeData* data) {
    Sprite::deserialize(data);
    float w = 0, h = 0;
    const char* text = data->node.attribute("size").as_string();
    if (std::sscanf(text, "%f,%f", &w, &h) != 2) {
        // A lone first number still counts, as the actor's own reading does.
        if (std::sscanf(text, "%f", &w) != 1)
            w = 0;
        h = 0;
    }
    // A missing attribute ends here as 0 by 0 and a lone "50" as 50 by 0, replacing any size the
    // base call set.
    setSize(w, h);
}

std::string Box9Sprite::dump() const {
    std::ostringstream out;
    out << "{Box9Sprite}\n"
        << "guideX1=" << _guideX1 << " "
        << "guideX2=" << _guideX2 << " "
        << "guideY1=" << _guideY1 << " "
        << "guideY2=" << _guideY2 << " "
        << "vert=" << modeName(_vertical) << " "
        << "hor=" << modeName(_horizontal) << " "
        << "\n"
        << Sprite::dump();
    return out.str();
}

}  // namespace engine
