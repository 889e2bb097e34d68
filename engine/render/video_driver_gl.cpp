/*
 * Translates the engine's render state into GL calls. The constructor needs a current GL context:
 * it takes the bound framebuffer and the viewport as the window target and asks once for min/max
 * blending and the largest texture size. setRenderTarget returns to that window target when given
 * null, and setBlendMode uses the blending answer to replace equations the context lacks. Viewport
 * and scissor are read back from GL, so they also reflect changes made outside the driver.
 */
#include "engine/render/video_driver_gl.h"

#include "engine/core/log.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_context_info.h"
#include "engine/render/image_decoding.h"

namespace engine {

namespace {

GLenum blendFactorToGL(IVideoDriver::BlendType type) {
    switch (type) {
        case IVideoDriver::BlendType::Zero:
            return GL_ZERO;
        case IVideoDriver::BlendType::One:
            return GL_ONE;
        case IVideoDriver::BlendType::SrcColor:
            return GL_SRC_COLOR;
        case IVideoDriver::BlendType::OneMinusSrcColor:
            return GL_ONE_MINUS_SRC_COLOR;
        case IVideoDriver::BlendType::SrcAlpha:
            return GL_SRC_ALPHA;
        case IVideoDriver::BlendType::OneMinusSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case IVideoDriver::BlendType::DstAlpha:
            return GL_DST_ALPHA;
        case IVideoDriver::BlendType::DstColor:
            return GL_DST_COLOR;
        case IVideoDriver::BlendType::OneMinusDstAlpha:
            return GL_ONE_MINUS_DST_ALPHA;
        case IVideoDriver::BlendType::OneMinusDstColor:
            return GL_ONE_MINUS_DST_COLOR;
        default:
            return GL_ONE;
    }
}

// Source factors are separate for colour and alpha because some layer modes must leave the
// target's alpha alone; the destination factor serves both.
struct BlendState {
    GLenum equation;
    GLenum sourceColor;
    GLenum sourceAlpha;
    GLenum destination;
};

// A mode without a case of its own is drawn like blend_layer_replace: the source overwrites the
// target.
BlendState blendStateOf(uint32_t mode) {
    switch (mode) {
    // The source colour already contains its alpha, so it is added unscaled: 0.5 at alpha 0.5 over
    // 1.0 gives 0.5 + 0.5 * 1.0 = 1.0. blend_alpha scales by alpha here instead and reaches the
    // same from an unmultiplied 1.0.
    case blend_premultiplied_alpha: return {GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    case blend_alpha: return {GL_FUNC_ADD, GL_SRC_ALPHA, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    case blend_add: return {GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ONE};
    // Computes s + d * (1 - s), which cannot pass 1: 0.5 over 0.5 gives 0.75.
    case blend_screen: return {GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_COLOR};
    case blend_multiply: return {GL_FUNC_ADD, GL_DST_COLOR, GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
    // Computes s * (1 - d), so a white source inverts the target.
    case blend_inverse: return {GL_FUNC_ADD, GL_ONE_MINUS_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_ZERO};
    case blend_overlay: return {GL_FUNC_ADD, GL_DST_COLOR, GL_DST_COLOR, GL_ONE};
    case blend_layer_alpha: return {GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    case blend_layer_multiply: return {GL_FUNC_ADD, GL_DST_COLOR, GL_DST_COLOR, GL_ZERO};
    // Reverse subtract is target minus source: 0.8 and 0.3 give 0.5. The zero alpha factor leaves
    // the target's alpha unchanged.
    case blend_layer_subtract: return {GL_FUNC_REVERSE_SUBTRACT, GL_ONE, GL_ZERO, GL_ONE};
    case blend_layer_add: return {GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_ONE};
    // GL ignores the factors for min and max. They count when setBlendMode falls back to
    // GL_FUNC_ADD: one times source plus zero times target is a plain replace.
    case blend_layer_lighten: return {GL_MAX_EXT, GL_ONE, GL_ONE, GL_ZERO};
    case blend_layer_darken: return {GL_MIN_EXT, GL_ONE, GL_ONE, GL_ZERO};
    case blend_layer_screen: return {GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ONE_MINUS_SRC_COLOR};
    case blend_layer_replace: return {GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ZERO};
    case blend_layer_blend: return {GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ZERO};
    default: return {GL_FUNC_ADD, GL_ONE, GL_ONE, GL_ZERO};
    }
}

}  // namespace

VideoDriverGL::VideoDriverGL() {
    GLint framebuffer = 0;
    // Asked for and not assumed to be 0, since on some platforms, such as iOS, the window is drawn
    // through a framebuffer object with another name.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    intrusive_ptr<NativeTextureGLES> window(new NativeTextureGLES);
    // Elements 2 and 3 are width and height, so the viewport must cover the whole window when the
    // driver is created.
    window->initAsFramebuffer(unsigned(framebuffer), viewport[2], viewport[3]);
    _windowTarget = window;
    _rt = _windowTarget;
    _blendMinMax = gl::currentContextHasBlendMinMax();
    // Decoders may run on other threads, where the context cannot be asked.
    GLint largestTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestTexture);
    setLargestTextureSide(largestTexture);
}

// The limit came from this driver's context and says nothing about a later one.
VideoDriverGL::~VideoDriverGL() { setLargestTextureSide(0); }

void VideoDriverGL::getViewport(Rect& viewport) const {
    GLint values[4] = {};
    glGetIntegerv(GL_VIEWPORT, values);
    viewport = Rect(values[0], values[1], values[2], values[3]);
}

bool VideoDriverGL::getScissorRect(Rect& rect) const {
    const bool enabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    rect = Rect(box[0], box[1], box[2], box[3]);
    return enabled;
}

const VertexDeclaration* VideoDriverGL::getVertexDeclaration(VertexFormat format) const {
    return _declarations.get(format);
}

void VideoDriverGL::setScissorRect(const Rect* rect) {
    if (!rect) {
        // GL keeps the box while the test is off, so getScissorRect still reports the last
        // rectangle.
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    // Passed on unflipped: GL measures y from the bottom edge of the target.
    glScissor(rect->x, rect->y, rect->w, rect->h);
}

void VideoDriverGL::setRenderTarget(spNativeTexture target) {
    if (!target)
        target = _windowTarget;
    // Holds a reference, so the texture lives at least as long as it is the current target.
    _rt = target;
    const auto* gles = dynamic_cast<const NativeTextureGLES*>(target.get());
    // A target of another texture class binds framebuffer 0. The viewport is not adapted to the
    // new target.
    glBindFramebuffer(GL_FRAMEBUFFER, gles ? gles->getFramebuffer() : 0);
}

void VideoDriverGL::setState(State state, unsigned value) {
    switch (state) {
        case State::Blend:
            if (value)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            break;
        case State::CullFace:
            switch (value) {
                case 0:
                    glCullFace(GL_FRONT_AND_BACK);
                    break;
                case 1:
                    glCullFace(GL_FRONT);
                    break;
                case 2:
                    glCullFace(GL_BACK);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

void VideoDriverGL::setBlendFunc(BlendType source, BlendType destination) {
    // Sets the same factors for colour and alpha; the equation stays as setBlendMode last left it.
    glBlendFunc(blendFactorToGL(source), blendFactorToGL(destination));
}

void VideoDriverGL::setBlendMode(blend_mode mode) {
    BlendState state = blendStateOf(mode);
    if ((state.equation == GL_MIN_EXT || state.equation == GL_MAX_EXT) && !_blendMinMax) {
        // insert reports true only for a mode not yet in the set, so the line is logged once per
        // mode and not at every batch.
        if (_reportedModes.insert(mode).second) {
            const char* name = blendModeName(mode);
            log::errorFormatted("blend mode %s can't be drawn here: GL_EXT_blend_minmax is missing; drawn as L_REPLACE",
                                name ? name : "?");
        }
        state.equation = GL_FUNC_ADD;
    }
    // Set every time, even for plain addition, or a subtract, min or max from the previous mode
    // would stay in force.
    glBlendEquation(state.equation);
    glBlendFuncSeparate(state.sourceColor, state.destination, state.sourceAlpha, state.destination);
}

}  // namespace engine
