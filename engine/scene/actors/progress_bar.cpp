/*
 * Cuts a sprite's frame down to the part that a progress value allows. The uncut frame is kept in
 * _fullFrame, and updateShownPart derives _frame from it, so repeated changes do not add up. For
 * the strip directions the cut frame is drawn as an ordinary sprite. For the radial directions the
 * frame stays whole and renderRadial builds the swept shape anew at each drawing.
 */
#include "engine/scene/actors/progress_bar.h"

#include <cmath>
#include <sstream>

#include "engine/render/std_renderer.h"
#include "engine/scene/event.h"

namespace engine {

namespace {

// NaN and values below 0 give 0, values above 1 give 1.
float clampProgress(float progress) {
    // The negated test is what catches NaN, for which a greater-than comparison is false.
    if (!(progress > 0.0f))
        return 0.0f;
    return progress > 1.0f ? 1.0f : progress;
}

bool isRadial(int direction) { return direction == ProgressBar::dir_radial_cw || direction == ProgressBar::dir_radial_ccw; }

// The clockwise angle from straight up of the direction (dx, dy), y down,
// in [0, 2 pi).
float clockwiseAngle(float dx, float dy) {
    // With the arguments swapped and y negated, up gives 0, right pi/2 and down pi; left comes out
    // as -pi/2 and is raised to 3 pi/2.
    float angle = std::atan2(dx, -dy);
    if (angle < 0)
        angle += 6.2831855f;
    return angle;
}

}  // namespace

spActor ProgressBar::clone(CopyOptions options) const { return cloneActor(*this, options); }

void ProgressBar::copyFrom(const ProgressBar& source, CopyOptions options) {
    Sprite::copyFrom(source, options);
    _progress = source._progress;
    _direction = source._direction;
    _fullFrame = source._fullFrame;
    _frame = source._frame;
}

const char* ProgressBar::directionName(int direction) {
    static const char* const names[] = {"dir_0", "dir_90", "dir_180", "dir_270", "dir_radial_cw", "dir_radial_ccw"};
    return direction >= 0 && direction <= 5 ? names[direction] : names[0];
}

void ProgressBar::setProgress(float progress) {
    _progress = clampProgress(progress);
    // Sent even when the value is unchanged. While listeners run, a strip still has its old cut.
    Event changed(event_ids::PROGRESS_CHANGED, false);
    changed.phase = Event::kPhaseTarget;
    dispatchEvent(&changed);
    // A radial bar needs no cut, because its sweep is computed from _progress when drawn.
    if (!isRadial(_direction))
        updateShownPart();
}

void ProgressBar::setDirection(int direction) {
    // The value is not checked: one outside the six cuts nothing, so the whole frame is drawn at
    // any progress above 0.
    _direction = direction;
    updateShownPart();
}

void ProgressBar::animFrameChanged(const AnimationFrame& frame) {
    _fullFrame = frame;
    updateShownPart();
}

void ProgressBar::updateShownPart() {
    if (!_frame.getBaseTexture())
        return;
    const float p = _progress;
    RectF src = _fullFrame.getSrcRect();
    RectF dest = _fullFrame.getDestRect();
    Vector2 size = _fullFrame.getSize();
    // Only the growing axis is cut: the other keeps the full frame's extent.
    // A strip that grows from the far side keeps its far end.
    auto cut = [p](float& start, float& extent, bool fromFarSide) {
        // The start has to move while extent is still the full length. For a strip 100 long at p =
        // 0.25, the start moves by 75 and the extent becomes 25. Source and destination are cut
        // alike, so the picture is not stretched.
        if (fromFarSide)
            start += (1 - p) * extent;
        extent *= p;
    };
    switch (_direction) {
    case dir_0:
    case dir_180:
        cut(src.pos.x, src.size.x, _direction == dir_180);
        cut(dest.pos.x, dest.size.x, _direction == dir_180);
        size.x *= p;
        break;
    case dir_90:
    case dir_270:
        cut(src.pos.y, src.size.y, _direction == dir_90);
        cut(dest.pos.y, dest.size.y, _direction == dir_90);
        size.y *= p;
        break;
    default:
        break;
    }
    AnimationFrame shown = _fullFrame;
    shown.init(_fullFrame.getResAnim(), _fullFrame.getDiffuse(), src, dest, size);
    _frame = shown;
}

RectF ProgressBar::getLocalBounds() const { return offsetRectByAnchor(_frame.getDestRect(), _fullFrame.getSize()); }

void ProgressBar::doRender(const RenderState& state) {
    if (_progress <= 0.0f)
        return;
    if (!isRadial(_direction) || _progress >= 1.0f) {
        Sprite::doRender(state);
        return;
    }
    renderRadial(state);
}

void ProgressBar::renderRadial(const RenderState& state) {
    STDRenderer* renderer = beginFrameRender(state);
    if (!renderer)
        return;
    const RectF bounds = getLocalBounds();
    if (bounds.size.x <= 0 || bounds.size.y <= 0)
        return;
    renderer->setBlendMode(getBlendMode());
    renderer->setTextures(_frame.getBaseTexture(), _frame.getAlphaTexture(), _frame.isPremultiplied());

    const float left = bounds.getLeft(), right = bounds.getRight();
    const float top = bounds.getTop(), bottom = bounds.getBottom();
    const Vector2 centre(left + bounds.size.x / 2, top + bounds.size.y / 2);
    // The rectangle's outline from twelve o'clock, clockwise on screen.
    const Vector2 outline[7] = {{centre.x, top},    {right, top},   {right, bottom}, {centre.x, bottom},
                                {left, bottom},     {left, top},    {centre.x, top}};
    float angles[7];
    for (int i = 0; i < 6; ++i)
        angles[i] = clockwiseAngle(outline[i].x - centre.x, outline[i].y - centre.y);
    // The last point is twelve o'clock again; computed like the others, its angle would be 0 and
    // not a full turn.
    angles[6] = 6.2831855f;

    const float sweep = 6.2831855f * _progress;
    const float sinA = std::sin(sweep), cosA = std::cos(sweep);
    const bool mirrored = _direction == dir_radial_ccw;
    const RectF& src = _frame.getSrcRect();
    Color color = frameColor(state);
    // Reads the mode back from the renderer, so it must follow setBlendMode.
    if (renderer->getBlendMode() == blend_premultiplied_alpha)
        color = color.premultiplied();
    const uint32_t packed = color.vertexWord();

    auto vertex = [&](Vector2 p) {
        // Counter-clockwise is the clockwise sweep mirrored about the
        // vertical centre line; the picture itself is not mirrored.
        if (mirrored)
            p.x = 2 * centre.x - p.x;
        const float u = src.pos.x + (p.x - left) / bounds.size.x * src.size.x;
        const float v = src.pos.y + (p.y - top) / bounds.size.y * src.size.y;
        const Vector2 screen = state.transform.transform(p);
        return VertexPCT2{screen.x, screen.y, 0.0f, packed, u, v};
    };

    // Walks the sectors the sweep has reached and shortens the last. On a square at progress 0.25
    // the sweep is 90 degrees: the sector from 0 to 45 is drawn whole, and the one from 45 to 135
    // is cut at the middle of the right side.
    for (int i = 0; i < 6 && angles[i] < sweep; ++i) {
        const Vector2 start = outline[i];
        Vector2 end = outline[i + 1];
        if (sweep < angles[i + 1]) {
            // Where the sweep's ray from the centre meets this sector's edge.
            if (start.y == end.y) {
                // The ray points along (sinA, -cosA) and t is its length up to the horizontal
                // edge; the other branch solves the same for a vertical one.
                const float t = (start.y - centre.y) / -cosA;
                end = Vector2(centre.x + t * sinA, start.y);
            } else {
                const float t = (start.x - centre.x) / sinA;
                end = Vector2(start.x, centre.y - t * cosA);
            }
        }
        // Each sector is a triangle, but the batch takes four vertices at a time, so the start is
        // given twice.
        const VertexPCT2 quad[4] = {vertex(centre), vertex(start), vertex(end), vertex(start)};
        renderer->addVertices(quad, sizeof(quad));
    }
}

void ProgressBar::serialize(SerializeData* data) {
    Sprite::serialize(data);
    pugi::xml_node node = data->node;
    node.set_name("ProgressBar");
    node.append_attribute("progress").set_value(_progress);
    node.append_attribute("direction").set_value(_direction);
}

void ProgressBar::deserialize(const DeserializeData* data) {
    Sprite::deserialize(data);
    pugi::xml_node node = data->node;
    // The fields are set directly and not through setProgress, which would dispatch
    // PROGRESS_CHANGED; one cut follows once both are known.
    _direction = node.attribute("direction").as_int(dir_0);
    // A stored value outside [0, 1] would cut outside the frame.
    _progress = clampProgress(node.attribute("progress").as_float(1.0f));
    updateShownPart();
}

std::string ProgressBar::dump() const {
    std::ostringstream out;
    out << "{ProgressBar}\n direction=" << directionName(_direction) << "\n" << Sprite::dump();
    return out.str();
}

}  // namespace engine
