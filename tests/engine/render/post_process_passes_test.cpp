// The post-processing pass programs and the full-target pass drawing on real
// GL contexts, read back: the blit copies texel for texel, the blurs give
// the vertex colour shaped by the 15-tap Gaussian of the source's alpha.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/render/image_data.h"
#include "engine/render/post_process_shaders.h"
#include "engine/render/shader_program.h"
#include "tests/support/display_required.h"
#include "tests/support/gl/gl_test_context.h"

namespace engine {
namespace {

using test::GlDrawing;
using test::GlKind;

// The normal density with standard deviation 2.5 at distances 0 to 7.
const double kWeights[8] = {0.159576912161,  0.147308056121,  0.115876621105,   0.0776744219933,
                            0.0443683338718, 0.0215963866053, 0.00895781211794, 0.0044299121055113265};

// The image points straight at the vector's storage with rows packed tight (pitch is width * 4),
// so `rgba` must hold at least width * height * 4 bytes, top-level size checks being left to the
// caller.
spNativeTexture makeTexture(IVideoDriver& driver, int width, int height, std::vector<uint8_t>& rgba) {
    spNativeTexture texture = driver.createTexture();
    ImageData image(width, height, width * 4, TextureFormat::R8G8B8A8, rgba.data());
    texture->init(image, false);
    return texture;
}

// No pixels are handed over here, so a test may rely only on texels that its own pass has covered;
// the passes below fill the whole rectangle.
spNativeTexture makeTarget(IVideoDriver& driver, int width, int height) {
    spNativeTexture texture = driver.createTexture();
    texture->init(width, height, TextureFormat::R8G8B8A8, true);
    return texture;
}

// Every test runs once per context kind, each time on a fresh context with freshly built programs,
// so nothing carries over from one test to the next.
class PostProcessPassTest : public ::testing::TestWithParam<GlKind> {
protected:
    void SetUp() override {
        drawing = std::make_unique<GlDrawing>(GetParam());
        if (!drawing->ok())
            VEK_SKIP_WITHOUT_DISPLAY(drawing->error());
        buildPostProcessShaders();
        // The expected values are what the shader writes; blending would mix them with the
        // target's earlier contents, most visibly where the blur gives partial alpha.
        driver().setState(IVideoDriver::State::Blend, 0);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp has skipped, so the drawing may exist without
        // a usable context, and then there are no programs to free.
        if (drawing && drawing->ok()) {
            driver().setRenderTarget(nullptr);
            freePostProcessShaders();
        }
        // Goes last, because freeing the programs above still needs the context that this
        // destroys.
        drawing.reset();
    }
    IVideoDriver& driver() { return drawing->driver(); }

    std::unique_ptr<GlDrawing> drawing;
};

TEST_P(PostProcessPassTest, ProgramsAreBuiltOnceAndFreed) {
    EXPECT_TRUE(arePostProcessShadersBuilt());
    ShaderProgramGL* blit = getPostProcessBlit();
    ASSERT_NE(blit, nullptr);
    EXPECT_NE(blit->getID(), 0u);
    EXPECT_NE(getPostProcessVerticalBlur()->getID(), 0u);
    EXPECT_NE(getPostProcessHorizontalBlur()->getID(), 0u);

    buildPostProcessShaders();
    EXPECT_EQ(getPostProcessBlit(), blit) << "a second build keeps the programs";

    // TearDown frees once more after this test, so freeing has to work with nothing built.
    freePostProcessShaders();
    EXPECT_FALSE(arePostProcessShadersBuilt());
    EXPECT_EQ(getPostProcessBlit(), nullptr);
    EXPECT_EQ(getPostProcessVerticalBlur(), nullptr);
    EXPECT_EQ(getPostProcessHorizontalBlur(), nullptr);
}

TEST_P(PostProcessPassTest, BlitCopiesTheSourceRectangle) {
    const int w = 8, h = 4;
    std::vector<uint8_t> pixels(size_t(w * h * 4));
    // With i up to 31 the channels reach 217, 100 and 103 without wrapping, so all texels differ
    // and a shifted, mirrored or channel-swapped copy cannot pass the exact comparison.
    for (int i = 0; i < w * h; ++i) {
        pixels[size_t(i * 4 + 0)] = uint8_t(i * 7);
        pixels[size_t(i * 4 + 1)] = uint8_t(255 - i * 5);
        pixels[size_t(i * 4 + 2)] = uint8_t(i * 3 + 10);
        pixels[size_t(i * 4 + 3)] = 255;
    }
    spNativeTexture source = makeTexture(driver(), w, h, pixels);
    spNativeTexture destination = makeTarget(driver(), w, h);

    driver().setShaderProgram(getPostProcessBlit());
    drawPostProcessPass(source, Rect(0, 0, w, h), destination, Rect(0, 0, w, h), Color(255, 255, 255, 255));
    driver().setRenderTarget(nullptr);

    const std::vector<uint8_t> out = test::readTexture(unsigned(destination->getHandle()), w, h);
    EXPECT_EQ(out, pixels);
}

TEST_P(PostProcessPassTest, BlitOfAHalfSourceStretchesIt) {
    // Two columns, left red and right blue: the left half covers the whole destination.
    const int w = 2, h = 1;
    std::vector<uint8_t> pixels = {255, 0, 0, 255, 0, 0, 255, 255};
    spNativeTexture source = makeTexture(driver(), w, h, pixels);
    // The four destination columns sample the source at 0.125, 0.375, 0.625 and 0.875 texels.
    // Linear filtering would mix blue into those past the red texel's centre at 0.5: the last
    // would be 37.5% blue, with red near 159 instead of 255.
    source->setLinearFilter(false);
    spNativeTexture destination = makeTarget(driver(), 4, 1);

    driver().setShaderProgram(getPostProcessBlit());
    drawPostProcessPass(source, Rect(0, 0, 1, 1), destination, Rect(0, 0, 4, 1), Color(255, 255, 255, 255));
    driver().setRenderTarget(nullptr);

    const std::vector<uint8_t> out = test::readTexture(unsigned(destination->getHandle()), 4, 1);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(out[size_t(x * 4)], 255) << "column " << x;
}

// Expected alpha (0..255) of the blurred stripe at `position` (texel index along the blur).
double expectedBlurAlpha(int position, int stripeBegin, int stripeEnd) {
    double sum = 0;
    for (int k = -7; k <= 7; ++k) {
        const int texel = position + k;
        // Texels outside the stripe have alpha 0 and add nothing, which also covers positions
        // beyond the texture's ends.
        if (texel >= stripeBegin && texel < stripeEnd)
            sum += kWeights[std::abs(k)];
    }
    // The sum is tripled and then capped at full alpha. For the stripe 20 to 27, position 17
    // reaches it with k = 3 to 7: 0.157 * 3 * 255 is about 120, while from position 19 inward the
    // cap gives 255.
    return std::min(sum * 3.0, 1.0) * 255.0;
}

struct BlurDirection {
    bool horizontal;
    const char* name;
};

TEST_P(PostProcessPassTest, BlurShapesTheColourByTheBlurredAlpha) {
    const int length = 48, across = 4;
    // Seven taps either way spread the stripe over 13 to 34, well inside 0 to 47, so the result
    // does not depend on how sampling treats the texture's edges.
    const int stripeBegin = 20, stripeEnd = 28;
    for (const BlurDirection direction : {BlurDirection{true, "horizontal"}, BlurDirection{false, "vertical"}}) {
        SCOPED_TRACE(direction.name);
        const int w = direction.horizontal ? length : across;
        const int h = direction.horizontal ? across : length;
        std::vector<uint8_t> pixels(size_t(w * h * 4), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int along = direction.horizontal ? x : y;
                // Only alpha is set and the source's colour stays black, so any red or green in
                // the result must come from the vertex colour.
                if (along >= stripeBegin && along < stripeEnd)
                    pixels[size_t((y * w + x) * 4 + 3)] = 255;
            }
        spNativeTexture source = makeTexture(driver(), w, h, pixels);
        spNativeTexture destination = makeTarget(driver(), w, h);

        driver().setShaderProgram(direction.horizontal ? getPostProcessHorizontalBlur() : getPostProcessVerticalBlur());
        // One texel along the blur in texture coordinates, set after the program is chosen because
        // the call itself names no program.
        driver().setUniformFloat("step", 1.0f / float(length));
        drawPostProcessPass(source, Rect(0, 0, w, h), destination, Rect(0, 0, w, h), Color(255, 128, 0, 255));
        driver().setRenderTarget(nullptr);

        const std::vector<uint8_t> out = test::readTexture(unsigned(destination->getHandle()), w, h);
        for (int along = 0; along < length; ++along) {
            // The source is uniform across the blur, so one line, index 1 of the four, stands for
            // the others.
            const int x = direction.horizontal ? along : 1;
            const int y = direction.horizontal ? 1 : along;
            const size_t at = size_t((y * w + x) * 4);
            const double alpha = expectedBlurAlpha(along, stripeBegin, stripeEnd);
            EXPECT_NEAR(out[at + 3], alpha, 3.0) << "at " << along;
            EXPECT_NEAR(out[at + 0], alpha, 3.0) << "red at " << along;
            // Colour comes out multiplied by the blurred alpha: green is 128 where alpha is 255,
            // and about 60 where alpha is 120.
            EXPECT_NEAR(out[at + 1], alpha * 128.0 / 255.0, 3.0) << "green at " << along;
            EXPECT_EQ(out[at + 2], 0) << "blue at " << along;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Contexts, PostProcessPassTest, ::testing::Values(GlKind::desktop, GlKind::es),
                         [](const ::testing::TestParamInfo<GlKind>& info) { return test::glKindName(info.param); });

}  // namespace
}  // namespace engine
