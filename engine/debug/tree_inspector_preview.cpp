/*
 * Turns one actor's drawing into a list of recorded draws and plays them back inside a small
 * sprite. capture runs the actor through a temporary renderer that writes to _cache, derives the
 * scale and offset from the recorded area, and sets the checkerboard as the sprite's frame.
 * doRender first lets Sprite draw that background, then sends transformed copies of the records
 * straight to the driver. Because this bypasses the batching renderer, the renderer is flushed
 * before the replay and reset after it.
 */
#include "engine/debug/tree_inspector_preview.h"

#include <algorithm>
#include <cstring>

#include "engine/render/std_renderer.h"
#include "engine/res/res_anim.h"
#include "engine/res/resources.h"
#include "engine/scene/draw/std_material.h"

namespace engine {

TreeInspectorPreview::TreeInspectorPreview(Resources* resources) : _resources(resources) { setTouchEnabled(false); }

TreeInspectorPreview::~TreeInspectorPreview() = default;

void TreeInspectorPreview::capture(Actor* actor) {
    if (!actor)
        return;
    {
        STDRenderer renderer(&_cache);
        STDMaterial material(&renderer);
        RenderState state;
        state.alpha = 255;
        state.transform = actor->getTransform();
        state.material = &material;
        Material::setCurrent(nullptr);
        renderer.begin(nullptr);
        actor->doRender(state);
        renderer.end();
        renderer.flush();
        // Cleared again before the local material and renderer are destroyed, so the current
        // material cannot be left pointing at them.
        Material::setCurrent(nullptr);
    }

    RectF area = _cache.getRecordedArea();
    // Written as a negation so that a NaN size also takes the fallback. An actor that drew nothing
    // gets its local bounds, and if these are empty too, a 10 x 4 area, so the divisions below
    // have a positive size.
    if (!(area.size.x > 0 && area.size.y > 0)) {
        const RectF bounds = actor->getLocalBounds();
        area = bounds.size.x > 0 && bounds.size.y > 0 ? bounds : RectF(bounds.pos.x, bounds.pos.y, 10, 4);
    }
    const float w = std::max(area.size.x, 1.0f);
    const float h = std::max(area.size.y, 1.0f);
    // The smaller ratio keeps the aspect and also enlarges small pictures. An area of 200 x 100
    // gives k = min(0.25, 0.5) = 0.25 and a fitted size of 50 x 25; one of 10 x 4 gives k = 5 and
    // 50 x 20.
    const float k = std::min(kFitSize / w, kFitSize / h);
    const Vector2 fitted(w * k, h * k);
    const float s = fitted.x / area.size.x;
    // The offset brings the area's corner to the origin: with s = 0.25 and a corner at (30, 40) it
    // is (-7.5, -10).
    _previewTransform = AffineTransform(s, 0, 0, s, -area.pos.x * s, -area.pos.y * s);

    const ResAnim* checker = _resources ? _resources->getResAnim("checker", ReportWarning) : nullptr;
    if (checker && checker->getFramesCount() > 0) {
        const AnimationFrame& cell = checker->getFrame(0, 0);
        const spNativeTexture& texture = cell.getBaseTexture();
        // A missing texture or a zero side counts as 1, which avoids a division by zero. With a
        // 16-texel side, a fitted width of 50 spans 50 / 16 = 3.125 repeats.
        const float tw = texture && texture->getWidth() > 0 ? float(texture->getWidth()) : 1.0f;
        const float th = texture && texture->getHeight() > 0 ? float(texture->getHeight()) : 1.0f;
        // One texel per unit: the checkerboard is repeated, not stretched.
        AnimationFrame frame;
        frame.init(nullptr, cell.getDiffuse(),
                   RectF(cell.getSrcRect().pos.x, cell.getSrcRect().pos.y, fitted.x / tw, fitted.y / th),
                   RectF(cell.getDestRect().pos.x, cell.getDestRect().pos.y, fitted.x, fitted.y), fitted);
        setAnimFrame(frame);
    } else {
        AnimationFrame empty;
        empty.setSize(fitted);
        setAnimFrame(empty);
    }
    // A frame size is whole pixels; the fitted size is kept exactly.
    setSize(fitted);
}

void TreeInspectorPreview::doRender(const RenderState& state) {
    Sprite::doRender(state);
    STDRenderer* renderer = Material::getStandardRenderer();
    if (state.material && state.material->getRenderer())
        renderer = state.material->getRenderer();
    IVideoDriver* driver = renderer ? renderer->getDriver() : IVideoDriver::instance();
    if (!driver)
        return;
    // Sends out the queued background first; otherwise it could be drawn after the replayed
    // picture and cover it.
    if (renderer)
        renderer->flush();

    // A recorded position goes into the preview's space first and from there through the transform
    // of the current frame.
    const AffineTransform m = AffineTransform::combine(state.transform, _previewTransform);
    for (const VideoDriverCache::RecordedDraw& draw : _cache.getDraws()) {
        // An incomplete record ends the replay, including the records after it.
        if (!draw.program || !draw.declaration)
            break;
        const size_t stride = size_t(draw.declaration->size);
        // The vertices are changed in a copy; writing into the records would apply the transform
        // again on each frame.
        _replay.assign(draw.vertices.begin(), draw.vertices.end());
        // Positions are taken to be the first two floats of a vertex. The test also rules out a
        // stride of 0, with which the loop would not advance. memcpy is used because the byte
        // buffer is not accessed as floats directly.
        if (stride >= 2 * sizeof(float)) {
            for (size_t at = 0; at + stride <= _replay.size(); at += stride) {
                float xy[2];
                std::memcpy(xy, _replay.data() + at, sizeof(xy));
                const Vector2 p = m.transform(Vector2(xy[0], xy[1]));
                xy[0] = p.x;
                xy[1] = p.y;
                std::memcpy(_replay.data() + at, xy, sizeof(xy));
            }
        }
        for (int sampler = 0; sampler < VideoDriverCache::kSamplers; ++sampler)
            driver->setTexture(sampler, draw.textures[sampler]);
        driver->setShaderProgram(draw.program.get());
        // The blend state in force when the draw was recorded: the
        // renderer sets packed modes, which the factors alone cannot say.
        if (draw.blendFactorsLast)
            driver->setBlendFunc(draw.blendSource, draw.blendDestination);
        else
            driver->setBlendMode(draw.blend);
        driver->setState(IVideoDriver::State::Blend, draw.blending ? 1 : 0);
        driver->setState(IVideoDriver::State::CullFace, draw.cullFace);
        if (draw.numIndices != 0)
            driver->drawIndexed(draw.primitive, draw.declaration, _replay.data(), draw.numVertices,
                                draw.indices.data(), draw.numIndices);
        else
            driver->draw(draw.primitive, draw.declaration, _replay.data(), draw.numVertices);
    }
    // The loop changed textures, program and blending behind the renderer's back, so its settings
    // are reset before anything else is drawn with it.
    if (renderer) {
        renderer->flush();
        renderer->resetSettings();
    }
}

}  // namespace engine
