// Every blend mode drawn for real (driver, uber shader, batching renderer)
// into a render target, compared with the OpenGL blend equations worked out
// here on the CPU, for premultiplied and straight-alpha textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/render/gl_api.h"
#include "engine/render/std_renderer.h"
#include "tests/support/gl/gl_test_context.h"

namespace {

using namespace engine;
using engine::test::GlKind;

struct Rgba {
    double r, g, b, a;
};

// Maps bytes to 0..1, the range GL blends in: 255 becomes 1.0 and 128 about 0.502. Working in
// doubles from here on leaves the rounding of the blend result to the end of expected().
Rgba unit(const Color& c) { return {c.r() / 255.0, c.g() / 255.0, c.b() / 255.0, c.a() / 255.0}; }

enum class Equation { add, reverseSubtract, min, max };
enum class Factor { zero, one, srcColor, oneMinusSrcColor, srcAlpha, oneMinusSrcAlpha, dstColor, oneMinusDstColor };

// The source factor is split into a colour and an alpha part because the layer subtract and add
// rows need them to differ: their alpha factor of zero keeps the source out of the target's alpha.
// The destination factor is shared by all four channels.
struct ModeEquation {
    blend_mode mode;
    // When false, expected() takes the source as it is and never evaluates the equation or the
    // factors of the row.
    bool blending;
    Equation equation;
    Factor sourceColor, sourceAlpha, destination;
};

// The blend state each mode stands for.
const ModeEquation kModes[] = {
    {blend_disabled, false, Equation::add, Factor::one, Factor::one, Factor::zero},
    {blend_premultiplied_alpha, true, Equation::add, Factor::one, Factor::one, Factor::oneMinusSrcAlpha},
    {blend_alpha, true, Equation::add, Factor::srcAlpha, Factor::srcAlpha, Factor::oneMinusSrcAlpha},
    {blend_add, true, Equation::add, Factor::one, Factor::one, Factor::one},
    {blend_screen, true, Equation::add, Factor::one, Factor::one, Factor::oneMinusSrcColor},
    {blend_multiply, true, Equation::add, Factor::dstColor, Factor::dstColor, Factor::oneMinusSrcAlpha},
    {blend_inverse, true, Equation::add, Factor::oneMinusDstColor, Factor::oneMinusDstColor, Factor::zero},
    {blend_overlay, true, Equation::add, Factor::dstColor, Factor::dstColor, Factor::one},
    {blend_layer_alpha, true, Equation::add, Factor::one, Factor::one, Factor::oneMinusSrcAlpha},
    {blend_layer_multiply, true, Equation::add, Factor::dstColor, Factor::dstColor, Factor::zero},
    {blend_layer_subtract, true, Equation::reverseSubtract, Factor::one, Factor::zero, Factor::one},
    {blend_layer_add, true, Equation::add, Factor::one, Factor::zero, Factor::one},
    {blend_layer_lighten, true, Equation::max, Factor::one, Factor::one, Factor::zero},
    {blend_layer_darken, true, Equation::min, Factor::one, Factor::one, Factor::zero},
    {blend_layer_screen, true, Equation::add, Factor::one, Factor::one, Factor::oneMinusSrcColor},
    {blend_layer_replace, true, Equation::add, Factor::one, Factor::one, Factor::zero},
    {blend_layer_blend, true, Equation::add, Factor::one, Factor::one, Factor::zero},
};

// One factor for one channel: colour factors take the channel's own value,
// which for the alpha channel is the alpha.
double factor(Factor f, double s, double sa, double d) {
    switch (f) {
    case Factor::zero: return 0;
    case Factor::one: return 1;
    case Factor::srcColor: return s;
    case Factor::oneMinusSrcColor: return 1 - s;
    case Factor::srcAlpha: return sa;
    case Factor::oneMinusSrcAlpha: return 1 - sa;
    case Factor::dstColor: return d;
    case Factor::oneMinusDstColor: return 1 - d;
    }
    // Reached only by a value outside the enum, since every enumerator returns inside the switch.
    return 0;
}

// Works out one channel from source s, source alpha sa and target d. As in GL, min and max compare
// the unscaled values, so the factors in the lighten and darken rows have no effect. The result is
// not clamped: reverseSubtract with s 0.6 and d 0.1 gives -0.5, and expected() brings it back into
// range.
double blendChannel(const ModeEquation& m, Factor sourceFactor, double s, double sa, double d) {
    const double source = s * factor(sourceFactor, s, sa, d);
    const double destination = d * factor(m.destination, s, sa, d);
    switch (m.equation) {
    case Equation::add: return source + destination;
    case Equation::reverseSubtract: return destination - source;
    case Equation::min: return std::min(s, d);
    case Equation::max: return std::max(s, d);
    }
    return 0;
}

// What the pipeline should leave in the target.
Color expected(const ModeEquation& m, const Color& texel, bool premultipliedTexture, const Color& quad,
               const Color& target) {
    // The renderer premultiplies quad colours under PREMUL_ALPHA only.
    const Color vertex = m.mode == blend_premultiplied_alpha ? quad.premultiplied() : quad;
    Rgba base = unit(texel);
    // A straight texel is multiplied by its own alpha before anything else, so both kinds of
    // texture enter the equations premultiplied. Red 200 with alpha 128 becomes 0.784 * 0.502,
    // about 0.394; the alpha itself stays.
    if (!premultipliedTexture)
        base = {base.r * base.a, base.g * base.a, base.b * base.a, base.a};
    const Rgba v = unit(vertex);
    // The fragment colour is texel times vertex colour. Its alpha is therefore the product of both
    // alphas, and that product is what the srcAlpha factors use.
    const Rgba s = {base.r * v.r, base.g * v.g, base.b * v.b, base.a * v.a};
    const Rgba d = unit(target);
    Rgba out = s;
    if (m.blending) {
        // The alpha channel passes s.a as both the channel value and the source alpha, so a colour
        // factor applied to it reads alpha. It is also the one channel that uses sourceAlpha.
        out = {blendChannel(m, m.sourceColor, s.r, s.a, d.r), blendChannel(m, m.sourceColor, s.g, s.a, d.g),
               blendChannel(m, m.sourceColor, s.b, s.a, d.b), blendChannel(m, m.sourceAlpha, s.a, s.a, d.a)};
    }
    // The clamp has to come before the conversion: add can exceed 1, and 1.2 * 255 = 306 would
    // wrap to 50 in a byte instead of saturating at 255.
    auto byte = [](double x) { return uint8_t(std::lround(std::clamp(x, 0.0, 1.0) * 255)); };
    return Color(byte(out.r), byte(out.g), byte(out.b), byte(out.a));
}

// Allows one step of 255 in each channel, because the GPU rounds at points of its own. The
// differences are taken as int, so 0 against 1 counts as 1 and does not wrap.
bool within1(const Color& a, const Color& b) {
    return std::abs(a.r() - b.r()) <= 1 && std::abs(a.g() - b.g()) <= 1 && std::abs(a.b() - b.b()) <= 1 &&
           std::abs(a.a() - b.a()) <= 1;
}

std::string describe(const Color& c) {
    return "(" + std::to_string(c.r()) + ", " + std::to_string(c.g()) + ", " + std::to_string(c.b()) + ", " +
           std::to_string(c.a()) + ")";
}

class RendererBlend : public ::testing::TestWithParam<GlKind> {
protected:
    // A fatal failure here keeps the test body from running, so the body can use gl without
    // checking it again.
    void SetUp() override {
        gl = std::make_unique<test::GlDrawing>(GetParam());
        ASSERT_TRUE(gl->ok()) << gl->error();
    }
    // The body's locals, the renderer and the target, are already destroyed when this runs, so the
    // context outlives the objects made with its driver.
    void TearDown() override { gl.reset(); }
    std::unique_ptr<test::GlDrawing> gl;
};

TEST_P(RendererBlend, EveryModeFollowsTheGLBlendEquations) {
    struct Colours {
        Color texel, quad, target;
    };
    // The first set has partial alpha in texel, quad and target, so mixing up two alphas shows.
    // The second has an opaque white texel, which leaves the vertex colour as the source and
    // reaches both limits: blend_add on red gives 90 + 250, clamped to 255, and
    // blend_layer_subtract on green gives 20 - 160, clamped to 0.
    const Colours sets[] = {
        {Color(200, 100, 50, 128), Color(255, 200, 100, 180), Color(30, 120, 220, 200)},
        {Color(255, 255, 255, 255), Color(90, 160, 250, 100), Color(250, 20, 130, 60)},
    };
    test::OffscreenTarget target(gl->driver(), 8, 8);
    STDRenderer renderer(&gl->driver());
    for (const Colours& colours : sets) {
        // All 16 texels are equal, so neither filtering nor the exact sampling point can change
        // the result. The pitch of 16 passed to ImageData is 4 texels of 4 bytes.
        uint8_t texel[4 * 4 * 4];
        for (int i = 0; i < 16; ++i) {
            texel[4 * i] = colours.texel.r();
            texel[4 * i + 1] = colours.texel.g();
            texel[4 * i + 2] = colours.texel.b();
            texel[4 * i + 3] = colours.texel.a();
        }
        spNativeTexture texture = gl->driver().createTexture();
        texture->init(ImageData(4, 4, 16, TextureFormat::R8G8B8A8, texel));
        for (const ModeEquation& mode : kModes) {
            for (bool premultiplied : {true, false}) {
                // The target colour is an input to the equations, so it is cleared before every
                // draw; otherwise the previous mode's output would take the place of d.
                target.clear(colours.target);
                target.prepare(renderer);
                renderer.setTexture(texture, premultiplied);
                renderer.setBlendMode(mode.mode);
                renderer.addQuad(colours.quad, RectF(0, 0, 1, 1), RectF(0, 0, 8, 8));
                // The renderer batches, so the quad has to be flushed before the pixel is read
                // back.
                renderer.end();
                const Color drawn = target.pixel(4, 4);
                const Color want = expected(mode, colours.texel, premultiplied, colours.quad, colours.target);
                // A failed expectation does not stop the loops, so one run reports each wrong
                // combination among the 68 draws: 17 modes, two kinds of alpha and two colour
                // sets. A mode without a name is printed as a question mark, because a null char
                // pointer must not be streamed.
                EXPECT_TRUE(within1(drawn, want))
                    << "mode " << (blendModeName(mode.mode) ? blendModeName(mode.mode) : "?")
                    << (premultiplied ? " premultiplied" : " straight") << ": drawn " << describe(drawn)
                    << ", expected " << describe(want);
            }
        }
    }
    // GL keeps an error flag set until it is read, so one check after the loops can catch an error
    // raised by an earlier draw.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

INSTANTIATE_TEST_SUITE_P(Contexts, RendererBlend, ::testing::Values(GlKind::desktop, GlKind::es),
                         [](const ::testing::TestParamInfo<GlKind>& info) { return test::glKindName(info.param); });

}  // namespace
