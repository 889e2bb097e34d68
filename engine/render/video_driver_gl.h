#pragma once
// What every GL driver shares: viewport and scissor queries, the render
// target, state switches, blending and the vertex declarations.
#include <set>

#include "engine/render/native_texture_gles.h"
#include "engine/render/video_driver.h"

namespace engine {

class VideoDriverGL : public IVideoDriver {
public:
    // Needs a current GL context: the framebuffer bound now is taken to be
    // the window's, and the context is asked which blend equations it has
    // and how large a texture it takes (published to the image decoders
    // until the driver goes).
    VideoDriverGL();
    ~VideoDriverGL() override;

    void getViewport(Rect& viewport) const override;
    bool getScissorRect(Rect& rect) const override;
    spNativeTexture getRenderTarget() const override { return _rt; }
    const VertexDeclaration* getVertexDeclaration(VertexFormat format) const override;

    void setScissorRect(const Rect* rect) override;
    // Binds the target's framebuffer; null means the window.
    void setRenderTarget(spNativeTexture target) override;
    void setState(State state, unsigned value) override;
    void setBlendFunc(BlendType source, BlendType destination) override;
    // The minimum and maximum equations (L_LIGHTEN, L_DARKEN) need
    // GL_EXT_blend_minmax on OpenGL ES 2. Without it the mode is said in the
    // log once and drawn with addition of the same factors (as L_REPLACE).
    void setBlendMode(blend_mode mode) override;

    // The texture that stands for the window as a render target.
    spNativeTexture getWindowTarget() const { return _windowTarget; }
    bool canBlendMinMax() const { return _blendMinMax; }

protected:
    spNativeTexture _rt;
    spNativeTexture _windowTarget;
    bool _blendMinMax = true;

private:
    mutable VertexDeclarationCache _declarations;
    std::set<uint32_t> _reportedModes;
};

}  // namespace engine
