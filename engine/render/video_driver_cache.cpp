/*
 * Appends a record for each draw call instead of drawing. The setters for program, textures,
 * blending and culling count their calls and write into _state; record copies _state, adds the
 * data of the one draw and appends the result. Uniforms go into a map by name, where a later value
 * replaces the earlier one. Indexed draws also widen the recorded area, which is worked out from
 * the copied vertex bytes.
 */
#include "engine/render/video_driver_cache.h"

#include <algorithm>
#include <cstring>

namespace engine {

// Neither viewport nor clear colour is recorded, and a new frame does not drop earlier draws;
// clearRecording does that.
void VideoDriverCache::begin(const Rect&, const Color*) {}

void VideoDriverCache::record(PrimitiveType primitive, bool indexed, const VertexDeclaration* decl,
                              const void* vertices, unsigned numVertices, const uint16_t* indices,
                              unsigned numIndices) {
    // A copy, so later setter calls cannot change this record, and its textures and program stay
    // referenced for as long as it exists.
    RecordedDraw call = _state;
    call.primitive = primitive;
    call.indexed = indexed;
    call.declaration = decl;
    call.format = decl ? decl->format : 0;
    call.numVertices = numVertices;
    call.numIndices = numIndices;
    if (_keepVertices) {
        // The declaration gives the bytes per vertex: four vertices of VERTEX_PCT2 copy 4 * 24 =
        // 96 bytes. Without a declaration nothing is copied, though numVertices still holds the
        // count.
        if (decl && vertices) {
            const auto* bytes = static_cast<const uint8_t*>(vertices);
            call.vertices.assign(bytes, bytes + size_t(numVertices) * size_t(decl->size));
        }
        if (indices)
            call.indices.assign(indices, indices + numIndices);
    }
    // Has to come before the move below, as it reads the copied vertices. When vertices are not
    // kept there are no bytes to read, and the area does not grow.
    if (indexed)
        widenArea(call);
    _draws.push_back(std::move(call));
}

void VideoDriverCache::widenArea(const RecordedDraw& draw) {
    const VertexDeclaration* decl = draw.declaration;
    // The first two floats of a vertex are x and y only if it has a position, which
    // VertexDeclaration::init puts at offset 0.
    if (!decl || decl->size < int(2 * sizeof(float)) || (decl->format & VERTEX_POSITION) == 0)
        return;
    const size_t stride = size_t(decl->size);
    for (size_t at = 0; at + stride <= draw.vertices.size(); at += stride) {
        float xy[2];
        // Copied out because the bytes are not float objects and must not be read through a float
        // pointer.
        std::memcpy(xy, draw.vertices.data() + at, sizeof(xy));
        // The first vertex starts the area as a point; joining it to the initial empty rectangle
        // could pull in a corner no vertex has. Vertices (10, 20) and (30, 5) give (10, 20, 0, 0),
        // then (10, 5, 20, 15).
        if (!_areaStarted) {
            _recordedArea = RectF(xy[0], xy[1], 0, 0);
            _areaStarted = true;
            continue;
        }
        const float left = std::min(_recordedArea.getLeft(), xy[0]);
        const float top = std::min(_recordedArea.getTop(), xy[1]);
        const float right = std::max(_recordedArea.getRight(), xy[0]);
        const float bottom = std::max(_recordedArea.getBottom(), xy[1]);
        _recordedArea = RectF(left, top, right - left, bottom - top);
    }
}

void VideoDriverCache::draw(PrimitiveType primitive, const VertexDeclaration* decl, const void* vertices,
                            unsigned numVertices) {
    record(primitive, false, decl, vertices, numVertices, nullptr, 0);
}

void VideoDriverCache::drawIndexed(PrimitiveType primitive, const VertexDeclaration* decl, const void* vertices,
                                   unsigned numVertices, const uint16_t* indices, unsigned numIndices) {
    record(primitive, true, decl, vertices, numVertices, indices, numIndices);
}

void VideoDriverCache::setRenderTarget(spNativeTexture target) {
    ++_calls.setRenderTarget;
    // The target goes to the base class and not into _state, so a record does not tell which
    // target it was meant for.
    VideoDriverNull::setRenderTarget(target);
}

void VideoDriverCache::setShaderProgram(ShaderProgram* program) {
    ++_calls.setShaderProgram;
    _state.program = program;
}

void VideoDriverCache::setTexture(int sampler, spNativeTexture texture) {
    ++_calls.setTexture;
    // A sampler outside 0 to 15 is counted but not stored.
    if (sampler >= 0 && sampler < kSamplers)
        _state.textures[sampler] = texture;
}

void VideoDriverCache::setState(State state, unsigned value) {
    ++_calls.setState;
    if (state == State::Blend)
        _state.blending = value != 0;
    else if (state == State::CullFace)
        _state.cullFace = value;
}

void VideoDriverCache::setBlendFunc(BlendType source, BlendType destination) {
    ++_calls.setBlendFunc;
    _state.blendSource = source;
    _state.blendDestination = destination;
    _state.blendFactorsLast = true;
}

void VideoDriverCache::setBlendMode(blend_mode mode) {
    ++_calls.setBlendMode;
    _state.blend = mode;
    _state.blendFactorsLast = false;
}

void VideoDriverCache::recordUniform(const char* name, const float* values, int count) {
    ++_calls.uniforms;
    if (!name)
        return;
    std::vector<float>& stored = _uniforms[name];
    // A negative count is taken as 0. The list is then empty, which getUniform returns for an
    // unknown name too.
    stored.assign(values, values + (count > 0 ? count : 0));
}

void VideoDriverCache::setUniformVec4(const char* name, const float* values, int count) {
    recordUniform(name, values, 4 * count);
}

void VideoDriverCache::setUniformVec3(const char* name, const float* values, int count) {
    recordUniform(name, values, 3 * count);
}

void VideoDriverCache::setUniformVec2(const char* name, const float* values, int count) {
    recordUniform(name, values, 2 * count);
}

void VideoDriverCache::setUniformMatrix(const char* name, const float* matrix16) { recordUniform(name, matrix16, 16); }

void VideoDriverCache::setUniformFloat(const char* name, float value) { recordUniform(name, &value, 1); }

void VideoDriverCache::setUniformInt(const char* name, int value) {
    // Whole numbers beyond 16777216 may be rounded here, as a float holds 24 significant bits.
    const float asFloat = float(value);
    recordUniform(name, &asFloat, 1);
}

std::vector<float> VideoDriverCache::getUniform(const std::string& name) const {
    const auto found = _uniforms.find(name);
    return found == _uniforms.end() ? std::vector<float>() : found->second;
}

void VideoDriverCache::clearRecording() {
    _draws.clear();
    _recordedArea = RectF();
    // Reset together with the area, or the next vertex would be joined to the empty rectangle
    // instead of starting a new one.
    _areaStarted = false;
    _calls = Calls();
    _uniforms.clear();
}

}  // namespace engine
