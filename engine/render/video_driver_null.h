#pragma once
// A driver that draws nothing. It keeps the render target it is given, so
// that it can hand it back, and answers declarations like the process-wide
// driver does. The recording driver of the developer tools builds on it.
#include "engine/render/video_driver.h"

namespace engine {

class VideoDriverNull : public IVideoDriver {
public:
    VideoDriverNull() = default;
    ~VideoDriverNull() override = default;

    void reset() override {}
    void restore() override {}
    bool isReady() const override { return true; }
    spNativeTexture createTexture() override { return nullptr; }

    void clear(const Color&) override {}
    void begin(const Rect&, const Color*) override {}
    void draw(PrimitiveType, const VertexDeclaration*, const void*, unsigned) override {}
    void drawIndexed(PrimitiveType, const VertexDeclaration*, const void*, unsigned, const uint16_t*,
                     unsigned) override {}

    void getViewport(Rect&) const override {}
    bool getScissorRect(Rect&) const override { return false; }
    spNativeTexture getRenderTarget() const override { return _rt; }
    ShaderProgram* getShaderProgram() const override { return nullptr; }
    // The process-wide driver's declaration; the driver's own when there is
    // no other driver to ask (the declarations are the same).
    const VertexDeclaration* getVertexDeclaration(VertexFormat format) const override;

    void setScissorRect(const Rect*) override {}
    void setDefaultSettings() override {}
    void setViewport(const Rect&) override {}
    void setRenderTarget(spNativeTexture target) override { _rt = target; }
    void setShaderProgram(ShaderProgram*) override {}
    void setTexture(int, spNativeTexture) override {}
    void setState(State, unsigned) override {}
    void setBlendFunc(BlendType, BlendType) override {}
    void setBlendMode(blend_mode) override {}

    void setUniformVec4(const char*, const float*, int) override {}
    void setUniformVec3(const char*, const float*, int) override {}
    void setUniformVec2(const char*, const float*, int) override {}
    void setUniformMatrix(const char*, const float*) override {}
    void setUniformFloat(const char*, float) override {}
    void setUniformInt(const char*, int) override {}

protected:
    spNativeTexture _rt;

private:
    mutable VertexDeclarationCache _declarations;
};

}  // namespace engine
