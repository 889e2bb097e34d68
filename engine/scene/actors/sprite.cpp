/*
 * Keeps one frame, its flip state and one resource load in step, and draws, hit-tests and saves
 * that frame. setResAnim, the column and row setters and deserialize lead to setAnimFrame, which
 * settles the load, stores the frame flipped, takes its size and then calls the animFrameChanged
 * hook. The flip setters and copyFrom change _frame directly, so they call the hook themselves.
 * Because the stored frame is already flipped, drawing and bounds do not consult the flip flags.
 */
#include "engine/scene/actors/sprite.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "engine/render/std_renderer.h"
#include "engine/res/res_anim.h"
#include "engine/res/resource.h"
#include "engine/scene/actor_creator.h"
#include "engine/scene/draw/material.h"
#include "engine/scene/serialize_text.h"

namespace engine {

namespace {

// The layer modes whose colour Sprite premultiplies itself (L_BLEND not).
bool premultipliesItself(blend_mode mode) {
    // Both ends are included, and so is whatever is numbered between them: the order of the enum's
    // values matters here.
    return uint32_t(mode) >= uint32_t(blend_layer_alpha) && uint32_t(mode) <= uint32_t(blend_layer_replace);
}

// Truncation toward zero of a hit-test coordinate; false for values an int
// cannot hold (a NaN, a huge scale), which a cast would make undefined.
bool truncateToInt(float value, int& out) {
    // Written as a negated range test because a NaN fails both comparisons and so is refused too.
    // The upper bound is strict: 2147483648 is one more than the largest int.
    if (!(value > -2147483648.0f && value < 2147483648.0f))
        return false;
    out = static_cast<int>(value);
    return true;
}

// A mask view whose rows cannot hold its width would read cells of the next
// row (or past the data): such a view is not used.
bool usableHitTest(const HitTestData& mask) {
    return !mask.empty() && mask.w > 0 && mask.h > 0 && mask.pitchFits();
}

}  // namespace

Resource* ownerResourceOf(const ResAnim* resAnim) { return resAnim ? resAnim->getAtlas() : nullptr; }

Sprite::Sprite() = default;

Sprite::~Sprite() {
    // The load count is separate from the reference the pointer holds, so the load is given back
    // by hand before the member lets go of the resource.
    if (_heldResource)
        _heldResource->unload();
}

spActor Sprite::clone(CopyOptions options) const { return cloneActor(*this, options); }

void Sprite::copyFrom(const Sprite& source, CopyOptions options) {
    VStyleActor::copyFrom(source, options);
    // The source's frame is already flipped as its flags (now ours) say.
    _frame = source._frame;
    animFrameChanged(_frame);
    // The copy takes a load of its own instead of sharing the source's, since each sprite's
    // destructor gives one back.
    holdResourceOf(_frame);
}

void Sprite::holdResourceOf(const AnimationFrame& frame) {
    // The new load is taken before the old one is given back: a frame of the
    // same atlas then never drops the atlas's count to zero (which would
    // unload and upload its textures again).
    intrusive_ptr<Resource> next;
    // With the flag clear, next stays null and a load held from earlier is still given back below.
    // For example, show atlas A while managing, clear the flag, show atlas B: A is unloaded and B
    // is not loaded.
    if (hasFlag(kFlagManageResAnim))
        next = ownerResourceOf(frame.getResAnim());
    if (next)
        next->load();
    intrusive_ptr<Resource> previous = std::move(_heldResource);
    _heldResource = std::move(next);
    if (previous)
        previous->unload();
}

void Sprite::storeFrame(const AnimationFrame& frame) {
    const bool flipX = hasFlag(kFlagFlipX);
    const bool flipY = hasFlag(kFlagFlipY);
    // The vertical flag is passed first, the opposite of setFlipped's order, so the two are easily
    // swapped by mistake.
    _frame = (flipX || flipY) ? frame.getFlipped(flipY, flipX) : frame;
}

void Sprite::setAnimFrame(const AnimationFrame& frame) {
    holdResourceOf(frame);
    storeFrame(frame);
    // The size comes from the stored frame and is set before the hook, so an animFrameChanged
    // override already finds the new size.
    setSize(_frame.getSize());
    animFrameChanged(_frame);
}

// Passes through setAnimFrame, so an empty frame goes through the same load, size and hook steps
// as a real one.
void Sprite::showEmptyFrame(const Vector2& frameSize) {
    AnimationFrame empty;
    empty.setSize(frameSize);
    setAnimFrame(empty);
}

void Sprite::setResAnim(const ResAnim* resAnim, int column, int row) {
    if (!resAnim) {
        showEmptyFrame(Vector2(0, 0));
        return;
    }
    if (resAnim->getFramesCount() == 0) {
        showEmptyFrame(getSize());
        return;
    }
    setAnimFrame(resAnim->getFrame(column, row));
}

// These three fetch a new frame, so the size is taken from it again. When the current frame has no
// animation, they hand null to setResAnim and the size becomes 0 by 0.
void Sprite::setColumn(int column) { setResAnim(getResAnim(), column, getRow()); }
void Sprite::setRow(int row) { setResAnim(getResAnim(), getColumn(), row); }
void Sprite::setColumnRow(int column, int row) { setResAnim(getResAnim(), column, row); }

void Sprite::setFlippedX(bool flipped) {
    // flipX toggles the stored frame, so it may run only when the flag really changes; a repeated
    // call with the same value would otherwise undo the flip while the flag still claimed it.
    if (hasFlag(kFlagFlipX) == flipped)
        return;
    _frame.flipX();
    setFlag(kFlagFlipX, flipped);
    animFrameChanged(_frame);
}

void Sprite::setFlippedY(bool flipped) {
    if (hasFlag(kFlagFlipY) == flipped)
        return;
    _frame.flipY();
    setFlag(kFlagFlipY, flipped);
    animFrameChanged(_frame);
}

// Changes both axes with at most one hook call, where the two single setters could make two.
void Sprite::setFlipped(bool flippedX, bool flippedY) {
    bool changed = false;
    if (hasFlag(kFlagFlipX) != flippedX) {
        _frame.flipX();
        setFlag(kFlagFlipX, flippedX);
        changed = true;
    }
    if (hasFlag(kFlagFlipY) != flippedY) {
        _frame.flipY();
        setFlag(kFlagFlipY, flippedY);
        changed = true;
    }
    if (changed)
        animFrameChanged(_frame);
}

RectF Sprite::getLocalBounds() const {
    if (!_frame.getBaseTexture())
        return Actor::getLocalBounds();
    return offsetRectByAnchor(_frame.getDestRect(), _frame.getSize());
}

bool Sprite::isOn(const Vector2& localPoint) {
    if (!Actor::isOn(localPoint))
        return false;
    const HitTestData& mask = _frame.getHitTestData();
    // The mask only narrows the rectangle test. With a nonzero extended click area, or without a
    // usable mask, the rectangle alone decides.
    if (getExtendedClickArea() != 0 || !usableHitTest(mask))
        return true;

    Vector2 scale(1, 1);
    if (const ResAnim* resAnim = _frame.getResAnim())
        scale = resAnim->getTexelScale();
    // Local units become texels, then mask cells. With a texel scale of 2, a local x of 10.6 gives
    // 21.2, cut to 21, and the integer division by kHitTestScale then picks the column.
    int px = 0, py = 0;
    if (!truncateToInt(scale.x * localPoint.x, px) || !truncateToInt(scale.y * localPoint.y, py))
        return false;
    return mask.cell(px / kHitTestScale, py / kHitTestScale);
}

STDRenderer* Sprite::beginFrameRender(const RenderState& state) {
    Material* material = state.material;
    if (!material)
        return nullptr;
    Material::setCurrent(material);
    if (!_frame.getBaseTexture())
        return nullptr;
    return material->getRenderer();
}

void Sprite::doRender(const RenderState& state) {
    STDRenderer* renderer = beginFrameRender(state);
    if (!renderer)
        return;

    const blend_mode blend = getBlendMode();
    // Blend mode, textures and transform are set on the renderer before the quad is added, because
    // addQuad is given only colour and rectangles.
    renderer->setBlendMode(blend);
    renderer->setTextures(_frame.getBaseTexture(), _frame.getAlphaTexture(), _frame.isPremultiplied());
    renderer->setTransform(state.transform);

    renderer->addQuad(frameColor(state), _frame.getSrcRect(), getLocalBounds());
}

Color Sprite::frameColor(const RenderState& state) const {
    Color color = getColor();
    // The state's alpha must go in before premultiplying. With both alphas at 128 the result is
    // about 64 and the colour channels shrink to about a quarter; in the reverse order they would
    // shrink only to half.
    color.setA(multiplyChannel(color.a(), state.alpha));
    if (premultipliesItself(getBlendMode()))
        color = color.premultiplied();
    return color;
}

void Sprite::serialize(SerializeData* data) {
    VStyleActor::serialize(data);
    pugi::xml_node node = data->node;
    if (const ResAnim* resAnim = _frame.getResAnim()) {
        // The size is implied by the frame: deserialize shows it through setAnimFrame, which sets
        // the size again.
        node.remove_attribute("size");
        const std::string& name = resAnim->getName();
        std::string id;
        // A name with a colon is written as it is. Otherwise the name of the parent's parent goes
        // in front: "ui" and "button" give "ui:button", and without such a parent the id is
        // ":button".
        if (name.find(':') != std::string::npos) {
            id = name;
        } else {
            std::string prefix;
            const Resource* parent = resAnim->getParent();
            if (parent && parent->getParent())
                prefix = parent->getParent()->getName();
            char buffer[255];
            printfToBuffer(buffer, "%s:%s", prefix.c_str(), name.c_str());
            id = buffer;
        }
        node.append_attribute("resanim").set_value(id.c_str());
        // Zero is left out because deserialize reads a missing column or row as 0.
        if (_frame.getColumn() != 0)
            node.append_attribute("column").set_value(_frame.getColumn());
        if (_frame.getRow() != 0)
            node.append_attribute("row").set_value(_frame.getRow());
    }
    if (hasFlag(kFlagFlipX))
        node.append_attribute("flipX").set_value("true");
    if (hasFlag(kFlagFlipY))
        node.append_attribute("flipY").set_value("true");
    // Replaces the element name that VStyleActor::serialize has just set, so this must come after
    // the base call.
    node.set_name("Sprite");
}

void Sprite::deserialize(const DeserializeData* data) {
    VStyleActor::deserialize(data);
    pugi::xml_node node = data->node;
    const char* id = node.attribute("resanim").as_string();
    // Without an id the current frame stays as it is; only the flips below are applied.
    if (id && *id) {
        const int column = node.attribute("column").as_int(0);
        const int row = node.attribute("row").as_int(0);
        // Without a creator nothing can be resolved: the base creator's
        // answer, the empty frame.
        creator fallback;
        creator* factory = data->factory ? data->factory : &fallback;
        setAnimFrame(factory->getFrame(id, column, row));
    }
    // Works in either state: setAnimFrame stored the frame by the current flags, and setFlipped
    // toggles just the axes that differ. A missing attribute clears its flip.
    setFlipped(node.attribute("flipX").as_bool(false), node.attribute("flipY").as_bool(false));
}

std::string Sprite::dump() const {
    std::ostringstream out;
    out << "{Sprite}\n" << dumpStyle() << " ";
    const spNativeTexture& texture = _frame.getBaseTexture();
    out << "texture='" << (texture ? texture->getName() : std::string("null")) << "' ";
    if (hasFlag(kFlagManageResAnim))
        out << "manageResAnim=true";
    out << Actor::dump();
    return out.str();
}

}  // namespace engine
