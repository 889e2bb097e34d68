#pragma once
// A driver that records what would be drawn instead of drawing: each draw
// with a copy of its vertices (and indices), and the textures, program and
// blend state it would have used. The tree inspector's preview replays it;
// tests and benchmarks count batches with it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/render/video_driver_null.h"

namespace engine {

class VideoDriverCache : public VideoDriverNull {
public:
    struct DrawCall {
        PrimitiveType primitive = PrimitiveType::Points;
        bool indexed = false;
        VertexFormat format = 0;
        unsigned numVertices = 0;
        // vertex count × declaration size bytes (empty unless vertices are kept)
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        unsigned numIndices = 0;
        spNativeTexture textures[3];
        ShaderProgram* program = nullptr;
        blend_mode blend = blend_disabled;
        bool blending = false;
    };

    // Counts of the setter calls, for telling repeated settings from changes.
    struct Calls {
        int setShaderProgram = 0;
        int setTexture = 0;
        int setBlendMode = 0;
        int setState = 0;
        int setBlendFunc = 0;
        int setRenderTarget = 0;
        int uniforms = 0;
    };

    // keepVertices false records the calls without copying their data.
    explicit VideoDriverCache(bool keepVertices = true) : _keepVertices(keepVertices) {}

    void begin(const Rect& viewport, const Color* clearColor) override;
    void draw(PrimitiveType primitive, const VertexDeclaration* decl, const void* vertices,
              unsigned numVertices) override;
    void drawIndexed(PrimitiveType primitive, const VertexDeclaration* decl, const void* vertices, unsigned numVertices,
                     const uint16_t* indices, unsigned numIndices) override;

    ShaderProgram* getShaderProgram() const override { return _program; }
    void setDefaultSettings() override {}
    void setRenderTarget(spNativeTexture target) override;
    void setShaderProgram(ShaderProgram* program) override;
    void setTexture(int sampler, spNativeTexture texture) override;
    void setState(State state, unsigned value) override;
    void setBlendFunc(BlendType source, BlendType destination) override;
    void setBlendMode(blend_mode mode) override;

    void setUniformVec4(const char* name, const float* values, int count) override;
    void setUniformVec3(const char* name, const float* values, int count) override;
    void setUniformVec2(const char* name, const float* values, int count) override;
    void setUniformMatrix(const char* name, const float* matrix16) override;
    void setUniformFloat(const char* name, float value) override;
    void setUniformInt(const char* name, int value) override;

    const std::vector<DrawCall>& getDraws() const { return _draws; }
    const Calls& getCalls() const { return _calls; }
    // The values last given to a uniform (empty when it was never set).
    std::vector<float> getUniform(const std::string& name) const;
    // Forgets the draws, the counts and the uniforms; the state stays.
    void clearRecording();

private:
    void record(PrimitiveType primitive, bool indexed, const VertexDeclaration* decl, const void* vertices,
                unsigned numVertices, const uint16_t* indices, unsigned numIndices);
    void recordUniform(const char* name, const float* values, int count);

    bool _keepVertices;
    std::vector<DrawCall> _draws;
    Calls _calls;
    std::map<std::string, std::vector<float>> _uniforms;
    spNativeTexture _textures[3];
    ShaderProgram* _program = nullptr;
    blend_mode _blend = blend_disabled;
    bool _blending = false;
};

}  // namespace engine
