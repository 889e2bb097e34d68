/*
 * Poses a skeleton from an animation state on update and turns its slots into triangles on render.
 * Both setters go through one check, so the stored pair shares its skeleton data or is incomplete.
 * Rendering reads the world transforms the last update left, computes each drawable attachment's
 * corners into a shared scratch vector, clips them if a clip is open, and adds vertices and
 * indices to the renderer's batch. The batch must be drawn before texture or blend mode change,
 * and the index offset restarts whenever it is drawn.
 */
#include "engine/spine/spine_actor.h"

#include <algorithm>
#include <cstring>

#include "engine/render/native_texture.h"
#include "engine/render/std_renderer.h"
#include "engine/render/uber_shader_program.h"
#include "engine/render/vertex_declaration.h"
#include "spine/atlas.h"

namespace oxspine {
namespace {

// The default is premultiplied blending because vertexColor has already multiplied the colour by
// the alpha.
engine::blend_mode blendOf(spine::BlendMode mode) {
    switch (mode) {
    case spine::BlendMode::Additive:
        return engine::blend_add;
    case spine::BlendMode::Multiply:
        return engine::blend_multiply;
    case spine::BlendMode::Screen:
        return engine::blend_screen;
    default:
        return engine::blend_premultiplied_alpha;
    }
}

// The cast checks nothing: whoever loads the atlas must have stored a NativeTexture as the page's
// renderer object. A region without a page gives null.
engine::NativeTexture* textureOf(const spine::AtlasRegion* region) {
    return region && region->page ? static_cast<engine::NativeTexture*>(region->page->getRendererObject()) : nullptr;
}

// Truncates, so 0.5 gives 127. The value is expected within 0 to 1, as the cast to a byte keeps
// the low eight bits alone.
uint8_t channel(float value) { return uint8_t(unsigned(value * 255)); }

// Bytes red, green, blue, alpha; colour premultiplied by the alpha that
// includes the render state's.
uint32_t vertexColor(const spine::Color& s, const spine::Color& l, const spine::Color& t, uint8_t renderAlpha) {
    // Opaque red drawn at alpha 0.5 with a render alpha of 128: alpha8 is 127, a is 127 * 128 /
    // 255 = 63, and r is 255 * 63 / 255 = 63.
    const unsigned alpha8 = channel(s.a * l.a * t.a);
    const unsigned a = alpha8 * renderAlpha / 255;
    const unsigned r = unsigned(channel(s.r * l.r * t.r)) * a / 255;
    const unsigned g = unsigned(channel(s.g * l.g * t.g)) * a / 255;
    const unsigned b = unsigned(channel(s.b * l.b * t.b)) * a / 255;
    return r | (g << 8) | (b << 16) | (a << 24);
}

}  // namespace

// The indices split a region's four corners into two triangles that share the diagonal from 0 to
// 2. The y-down switch is static, so it applies to every bone in the program, not just to this
// actor's.
SpineActor::SpineActor() : _quadIndices{0, 1, 2, 2, 3, 0} {
    spine::Bone::setYDown(true);
    _worldVertices.reserve(1000);
}

SpineActor::~SpineActor() = default;

// An incomplete pair matches, so skeleton and state can be set in either order. With both present,
// the data is compared by address: two separately loaded copies of the same skeleton do not match.
bool SpineActor::matches(const spine::Skeleton* skeleton, const spine::AnimationState* state) const {
    if (!skeleton || !state)
        return true;
    const spine::AnimationStateData* data = state->getData();
    return data && data->getSkeletonData() == &skeleton->getData();
}

// To move the actor to other skeleton data, set one of the two to null first; replacing them
// directly is refused at the first setter.
bool SpineActor::setSkeleton(spine::Skeleton* skeleton) {
    if (!matches(skeleton, _state))
        return false;
    _skeleton = skeleton;
    return true;
}

bool SpineActor::setAnimationState(spine::AnimationState* state) {
    if (!matches(_skeleton, state))
        return false;
    _state = state;
    return true;
}

void SpineActor::doUpdate(const engine::UpdateState& update) {
    if (!_skeleton || !_state)
        return;
    // The frame time comes in milliseconds: 16 becomes 0.016 seconds.
    const float seconds = float(update.dt) / 1000.0f;
    _skeleton->update(seconds);
    _state->update(seconds);
    // The order matters: apply writes the pose for the advanced time into the bones, and the world
    // transforms are then computed from that pose. Swapped, drawing would show the previous
    // frame's pose.
    _state->apply(*_skeleton);
    _skeleton->updateWorldTransform();
}

void SpineActor::doRender(const engine::RenderState& rs) {
    if (!_skeleton || !_state || !rs.material)
        return;
    engine::Material::setCurrent(rs.material);
    engine::STDRenderer* renderer = rs.material->getRenderer();
    if (!renderer)
        return;
    renderer->setUberShaderProgram(&engine::UberShaderProgram::instance());
    renderer->setShaderFlags(0);
    // From here on, each way out has to switch custom indices off again, or later users of the
    // renderer would inherit the mode.
    renderer->setCustomIndices(true);
    spine::Color& skeletonColor = _skeleton->getColor();
    if (skeletonColor.a == 0) {
        renderer->setCustomIndices(false);
        return;
    }
    const engine::AffineTransform& t = rs.transform;
    bool haveBlend = false;
    engine::blend_mode currentBlend = engine::blend_disabled;
    engine::NativeTexture* currentTexture = nullptr;
    // Vertices the current batch already holds from earlier slots; added to a slot's own numbering
    // to make batch indices.
    size_t base = 0;

    const std::vector<spine::Slot*>& drawOrder = _skeleton->getDrawOrder();
    for (spine::Slot* slot : drawOrder) {
        spine::Attachment* attachment = slot->getAttachment();
        if (!attachment)
            continue;
        // A slot hidden here may still be the one at which the open clip ends, so the clipper is
        // told; otherwise the clip would reach over the slots after it.
        if (slot->getColor().a == 0 || !slot->getBone().isActive()) {
            _clipper.clipEnd(*slot);
            continue;
        }
        const float* vertices;
        const float* uvs;
        const uint16_t* triangles;
        size_t triangleCount, vertexCount;
        spine::Color* attachmentColor;
        engine::NativeTexture* texture;
        switch (attachment->getType()) {
        case spine::AttachmentType::Region: {
            auto* region = static_cast<spine::RegionAttachment*>(attachment);
            attachmentColor = &region->getColor();
            if (attachmentColor->a == 0) {
                _clipper.clipEnd(*slot);
                continue;
            }
            // Four corners of x and y. The vector is reused from slot to slot, so the pointer
            // taken from it holds only until the next slot's resize.
            _worldVertices.resize(8);
            region->computeWorldVertices(slot->getBone(), _worldVertices.data(), 0, 2);
            vertices = _worldVertices.data();
            uvs = region->getUVs();
            triangles = _quadIndices.data();
            triangleCount = 6;
            vertexCount = 4;
            texture = textureOf(region->region);
            break;
        }
        case spine::AttachmentType::Mesh: {
            auto* mesh = static_cast<spine::MeshAttachment*>(attachment);
            attachmentColor = &mesh->getColor();
            if (attachmentColor->a == 0) {
                _clipper.clipEnd(*slot);
                continue;
            }
            // This length counts floats, two to a vertex, hence the halving for vertexCount.
            const size_t length = mesh->getWorldVerticesLength();
            _worldVertices.resize(length);
            mesh->computeWorldVertices(*slot, 0, length, _worldVertices.data(), 0, 2);
            vertices = _worldVertices.data();
            uvs = mesh->getUVs().data();
            triangles = mesh->getTriangles().data();
            triangleCount = mesh->getTriangles().size();
            vertexCount = length / 2;
            texture = textureOf(mesh->region);
            break;
        }
        case spine::AttachmentType::Clipping:
            // Draws nothing itself; the slots that follow are clipped until the clip's end slot.
            _clipper.clipStart(*slot, static_cast<spine::ClippingAttachment*>(attachment));
            continue;
        default:
            continue;
        }

        const uint32_t color = vertexColor(skeletonColor, slot->getColor(), *attachmentColor, rs.alpha);
        const engine::blend_mode blend = blendOf(slot->getData().getBlendMode());
        // The pending vertices belong to the old texture and blend mode, so they are drawn before
        // either is switched. haveBlend forces this for the first slot, whose texture may be null
        // like the initial currentTexture.
        if (!haveBlend || blend != currentBlend || texture != currentTexture) {
            renderer->drawBatch();
            renderer->setTexture(engine::spNativeTexture(texture), true);
            renderer->setBlendMode(blend);
            haveBlend = true;
            currentBlend = blend;
            currentTexture = texture;
            base = 0;
        }
        // The clipper's own arrays replace the attachment's, with new vertices, UVs and indices.
        // If everything was cut away the triangle count is 0 and the slot adds nothing.
        if (_clipper.isClipping()) {
            _clipper.clipTriangles(vertices, vertexCount * 2, triangles, triangleCount, uvs, 2);
            vertices = _clipper.getClippedVertices().data();
            uvs = _clipper.getClippedUVs().data();
            triangles = _clipper.getClippedTriangles().data();
            triangleCount = _clipper.getClippedTriangles().size();
            vertexCount = _clipper.getClippedVertices().size() / 2;
        }

        if (vertexCount > _vertexRemap.capacity())
            _vertexRemap.reserve(std::max(vertexCount, _vertexRemap.capacity() * 2));  // no regrowing by one
        // Holds each source vertex's place in this slot's output plus one, with 0 for not yet
        // added. The quad's indices 0, 1, 2, 2, 3, 0 thus add four vertices, and the second 2 and
        // 0 reuse theirs.
        _vertexRemap.assign(vertexCount, 0);
        size_t emitted = 0;
        for (size_t k = 0; k < triangleCount; ++k) {
            const uint16_t v = triangles[k];
            if (v >= vertexCount)
                continue;  // cannot happen for data the readers accepted
            if (_vertexRemap[v] == 0) {
                const float vx = vertices[v * 2], vy = vertices[v * 2 + 1];
                engine::VertexPCT2 out;
                // With a = d = 2, b = c = 0 and an offset of (10, 20), the point (3, 4) lands on
                // (16, 28).
                out.x = float(t.a * vx + t.c * vy + t.x);
                out.y = float(t.b * vx + t.d * vy + t.y);
                out.z = 0;
                out.color = color;
                out.u = uvs[v * 2];
                out.v = uvs[v * 2 + 1];
                renderer->addVertices(&out, sizeof(out));
                _vertexRemap[v] = uint16_t(++emitted);
            }
            renderer->addCustomIndex(uint16_t(_vertexRemap[v] - 1 + base));
            // Checked at a triangle's last corner, since its three indices must lie in one batch.
            // With base 1190 and 11 vertices emitted, 1201 exceeds the limit. The drawn vertices
            // are gone, so the remap is cleared and later triangles add theirs again.
            if (k % 3 == 2 && emitted + base > kBatchVertexLimit) {
                renderer->drawBatch();
                _vertexRemap.assign(vertexCount, 0);
                emitted = 0;
                base = 0;
            }
        }
        base += emitted;
        // Called after the slot is drawn, so the clip's end slot is itself still clipped.
        _clipper.clipEnd(*slot);
    }
    renderer->drawBatch();
    // Closes a clip whose end slot never came up, which would otherwise carry over into the next
    // render.
    _clipper.clipEnd();
    renderer->setCustomIndices(false);
}

}  // namespace oxspine
