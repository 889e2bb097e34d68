#include "engine/render/video_driver_cache.h"

namespace engine {

void VideoDriverCache::begin(const Rect&, const Color*) {}

void VideoDriverCache::record(PrimitiveType primitive, bool indexed, const VertexDeclaration* decl,
                              const void* vertices, unsigned numVertices, const uint16_t* indices,
                              unsigned numIndices) {
    DrawCall call;
    call.primitive = primitive;
    call.indexed = indexed;
    call.format = decl ? decl->format : 0;
    call.numVertices = numVertices;
    call.numIndices = numIndices;
    if (_keepVertices) {
        if (decl && vertices) {
            const auto* bytes = static_cast<const uint8_t*>(vertices);
            call.vertices.assign(bytes, bytes + size_t(numVertices) * size_t(decl->size));
        }
        if (indices)
            call.indices.assign(indices, indices + numIndices);
    }
    for (int i = 0; i < 3; ++i)
        call.textures[i] = _textures[i];
    call.program = _program;
    call.blend = _blend;
    call.blending = _blending;
    _draws.push_back(std::move(call));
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
    VideoDriverNull::setRenderTarget(target);
}

void VideoDriverCache::setShaderProgram(ShaderProgram* program) {
    ++_calls.setShaderProgram;
    _program = program;
}

void VideoDriverCache::setTexture(int sampler, spNativeTexture texture) {
    ++_calls.setTexture;
    if (sampler >= 0 && sampler < 3)
        _textures[sampler] = texture;
}

void VideoDriverCache::setState(State state, unsigned value) {
    ++_calls.setState;
    if (state == State::Blend)
        _blending = value != 0;
}

void VideoDriverCache::setBlendFunc(BlendType, BlendType) { ++_calls.setBlendFunc; }

void VideoDriverCache::setBlendMode(blend_mode mode) {
    ++_calls.setBlendMode;
    _blend = mode;
}

void VideoDriverCache::recordUniform(const char* name, const float* values, int count) {
    ++_calls.uniforms;
    if (!name)
        return;
    std::vector<float>& stored = _uniforms[name];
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
    const float asFloat = float(value);
    recordUniform(name, &asFloat, 1);
}

std::vector<float> VideoDriverCache::getUniform(const std::string& name) const {
    const auto found = _uniforms.find(name);
    return found == _uniforms.end() ? std::vector<float>() : found->second;
}

void VideoDriverCache::clearRecording() {
    _draws.clear();
    _calls = Calls();
    _uniforms.clear();
}

}  // namespace engine
