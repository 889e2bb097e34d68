/*
 * Keeps one hidden SDL window and GL context per kind in a static table and gives tests pixel
 * readers and drawing objects that work on the current context. useGlContext checks a kind's entry
 * against what SDL still holds, makes it if needed and makes it current, so it has to succeed
 * before the readers are called. GlDrawing calls it itself and then installs a driver; an
 * OffscreenTarget borrows a driver and must be gone before that driver is.
 */
#include "tests/support/gl/gl_test_context.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdlib>

#include "engine/render/gl_api.h"
#include "engine/render/std_renderer.h"
#include "engine/render/uber_shader_program.h"

namespace engine::test {

namespace {

// An entry is untried, made (context set) or failed (tried set, context null, the reason in
// error).
struct Context {
    SDL_Window* window = nullptr;
    // Kept beside the pointer so that stillThere can ask SDL for the window without dereferencing
    // a pointer that may be stale.
    Uint32 windowId = 0;
    SDL_GLContext context = nullptr;
    // The program of readTexture, made in this context.
    GLuint copyProgram = 0;
    std::string error;
    bool tried = false;
};

// Marks the windows made here, so that a window SDL made later for someone
// else, with the same number at the same address, is not taken for ours.
constexpr const char* kOwner = "vek-gl-test-context";

// Desktop is entry 0 and es entry 1. The address of an entry also tags its window, so entries must
// not move.
Context contexts[2];

Context& contextOf(GlKind kind) { return contexts[kind == GlKind::es ? 1 : 0]; }

// Whether the window and context made earlier are still there. Another test
// of the program may have ended SDL's video since (an engine's release ends
// with SDL_Quit), which destroys every window and, with the GL library it
// unloads, every context; SDL may even have been started again since. Only
// what SDL still lists is looked at: a window that went is never touched.
bool stillThere(const Context& c) {
    // With video shut down there is no window list to ask, so this test comes before the lookup.
    if (!c.window || !SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    // A new window can reuse the number and even the address of the old one, but it lacks the tag
    // that makeContext sets, so all three have to match.
    SDL_Window* found = SDL_GetWindowFromID(c.windowId);
    return found == c.window && SDL_GetWindowData(found, kOwner) == &c;
}


// Fills the entry step by step and stops at the first failure with the reason in c.error. The
// caller judges success by c.context, which is set last.
bool makeContext(GlKind kind, Context& c) {
    // The 0 keeps a driver already chosen in the environment. SDL reads the variable when video
    // starts, so it has to be set before that.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    pinGlDriver();
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        c.error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // SDL's attributes are global and persist between calls: without the reset, a desktop context
    // made after an es one would inherit the ES profile. They are set before the window because
    // SDL picks its pixel format from them.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    if (kind == GlKind::es) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_EGL, 1);
    }
    c.window = SDL_CreateWindow(glKindName(kind), 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!c.window) {
        c.error = std::string("window: ") + SDL_GetError();
        return false;
    }
    c.windowId = SDL_GetWindowID(c.window);
    SDL_SetWindowData(c.window, kOwner, &c);
    c.context = SDL_GL_CreateContext(c.window);
    if (!c.context) {
        c.error = std::string("GL context: ") + SDL_GetError();
        return false;
    }
    return true;
}

GLuint compile(GLenum type, const char* text) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    return shader;
}

// A program that copies a texture texel for texel onto the viewport.
GLuint makeCopyProgram() {
    // Maps clip space to texture coordinates: -1 gives 0 and 1 gives 1. On a viewport 2 wide, the
    // first pixel's centre lands on 0.25, the centre of the first of two texels.
    const GLuint vs = compile(GL_VERTEX_SHADER,
                              "attribute vec2 p; varying vec2 t;\n"
                              "void main() { t = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n");
    // GLSL ES has no default float precision in fragment shaders, while GLSL 1.10 does not know
    // the statement, hence the guard.
    const GLuint fs = compile(GL_FRAGMENT_SHADER,
                              "#ifdef GL_ES\nprecision mediump float;\n#endif\n"
                              "uniform sampler2D s; varying vec2 t;\n"
                              "void main() { gl_FragColor = texture2D(s, t); }\n");
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // A location binding takes effect only at the next link. readTexture feeds its corners to
    // attribute 0.
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    // Attached shaders are only marked here; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    return program;
}

// The context made here that is current, if one is.
Context* currentContext() {
    // The test for a null current context matters because unmade entries hold null too and would
    // otherwise compare equal.
    SDL_GLContext current = SDL_GL_GetCurrentContext();
    for (Context& c : contexts)
        if (current && c.context == current && stillThere(c))
            return &c;
    return nullptr;
}

}  // namespace

// SDL's video release unloads the GL driver it loaded; pinned, its libraries
// stay loaded (and its allocations reachable) until the process ends.
void pinGlDriver() {
    static const bool pinned = [] {
        const char* libraries[] = {"libEGL.so.1", "libEGL_mesa.so.0", "libglapi.so.0", "libgbm.so.1",
                                   "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
                                   "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so"};
        // Results are ignored, so a library this machine does not have is simply passed over.
        for (const char* library : libraries)
            dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        return true;
    }();
    (void)pinned;
}

const char* glKindName(GlKind kind) { return kind == GlKind::es ? "es" : "desktop"; }

bool useGlContext(GlKind kind, std::string* error) {
    Context& c = contextOf(kind);
    // Only an entry that had a context is reset, which also clears tried and the copy program's
    // name, as that program died with its context. After SDL_Quit, for instance, the entry becomes
    // blank and is made again below. A failed entry stays as it is, so later calls report the same
    // error without another attempt.
    if (c.context && !stillThere(c))
        c = Context{};  // what SDL's end took with it is made again
    if (!c.tried) {
        c.tried = true;
        makeContext(kind, c);
    }
    if (!c.context) {
        if (error)
            *error = c.error;
        return false;
    }
    // Done on each call, since the other kind may have been made current in between.
    if (SDL_GL_MakeCurrent(c.window, c.context) != 0) {
        if (error)
            *error = std::string("make current: ") + SDL_GetError();
        return false;
    }
    return true;
}

std::vector<uint8_t> readPixels(int x, int y, int width, int height) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
    // A larger alignment left by other code could pad the rows: at 8, a row one pixel wide would
    // take 8 bytes instead of 4 and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Draws the texture into a temporary RGBA framebuffer and reads that back, since GL ES 2.0 cannot
// read a texture directly. Besides the state it restores, it leaves unit 0 active with the given
// texture bound, no array buffer bound and the clear colour at zero.
std::vector<uint8_t> readTexture(unsigned texture, int width, int height) {
    GLint previousFramebuffer = 0, previousProgram = 0, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean blend = glIsEnabled(GL_BLEND);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);

    GLuint target = 0, framebuffer = 0;
    glGenTextures(1, &target);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);

    // Replaces the target on unit 0; sampling the texture being drawn into would be undefined.
    glBindTexture(GL_TEXTURE_2D, texture);
    // GL's default minifying filter needs mipmaps, and a texture without them would sample as
    // black.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Blending would alter the copied values, and a scissor rectangle would cut off both the clear
    // and the draw.
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // Program names belong to a context, so the program is cached per entry. In a context not made
    // here, one is built for this call and deleted at the end.
    Context* owner = currentContext();
    if (owner && !owner->copyProgram)
        owner->copyProgram = makeCopyProgram();
    const GLuint program = owner ? owner->copyProgram : makeCopyProgram();
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "s"), 0);
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // With a buffer bound, the corners pointer would be taken as an offset into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glEnableVertexAttribArray(0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    std::vector<uint8_t> pixels = readPixels(0, 0, width, height);

    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previousFramebuffer));
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    glUseProgram(GLuint(previousProgram));
    if (!owner)
        glDeleteProgram(program);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (blend)
        glEnable(GL_BLEND);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
    return pixels;
}

// On failure _driver stays null, which is what ok() reports and what makes the destructor do
// nothing.
GlDrawing::GlDrawing(GlKind kind) {
    if (!useGlContext(kind, &_error))
        return;
    // The context is shared with earlier tests, which may have left a framebuffer of their own
    // bound.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    _driver = new VideoDriverGLES20;
    IVideoDriver::setInstance(_driver);
    _driver->setDefaultSettings();
    STDRenderer::initialize();
}

GlDrawing::~GlDrawing() {
    if (!_driver)
        return;
    // Undoes the constructor in reverse: the shared renderer data goes while the driver is still
    // installed, and the driver is deleted once nothing global points to it.
    STDRenderer::release();
    IVideoDriver::setInstance(nullptr);
    delete _driver;
}

OffscreenTarget::OffscreenTarget(IVideoDriver& driver, int width, int height)
    : _driver(driver), _width(width), _height(height) {
    // Has to be read before the new target is set, or the destructor would restore this very
    // target.
    _previous = driver.getRenderTarget();
    _texture = driver.createTexture();
    _texture->init(width, height, TextureFormat::R8G8B8A8, true);
    driver.setRenderTarget(_texture);
    driver.setViewport(Rect(0, 0, width, height));
}

OffscreenTarget::~OffscreenTarget() { _driver.setRenderTarget(_previous); }

void OffscreenTarget::clear(const Color& color) {
    // A scissor test left on by earlier drawing would limit the clear to its rectangle.
    glDisable(GL_SCISSOR_TEST);
    _driver.clear(color);
}

void OffscreenTarget::prepare(STDRenderer& renderer) const {
    renderer.begin(nullptr);
    renderer.setOrthoViewProjection(_width, _height, true);
}

// Reads the framebuffer bound at the moment, so this target must still be the driver's current
// one.
Color OffscreenTarget::pixel(int x, int y) const {
    const std::vector<uint8_t> rgba = readPixels(x, y, 1, 1);
    return Color(rgba[0], rgba[1], rgba[2], rgba[3]);
}

}  // namespace engine::test
