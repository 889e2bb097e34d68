// Textures made on the texture maker's thread and context, shared with the
// main one: the main context draws exactly the picture's pixels from the
// name handed over, on a context with fixed storage (ES 3) and on one
// without; an order given up or left at the maker's end lets go of its
// picture; without a GL context to share there is no maker.
#include "engine/render/texture_maker.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/render/gl_api.h"
#include "tests/support/display_required.h"
#include "tests/support/gl/gl_test_context.h"

namespace {

using namespace engine;
using engine::test::GlKind;
using Clock = std::chrono::steady_clock;

// A picture whose every texel differs from its neighbours in some channel.
intrusive_ptr<MemoryTexture> patterned(int width, int height, TextureFormat format) {
    intrusive_ptr<MemoryTexture> picture(new MemoryTexture());
    picture->init(width, height, format);
    const ImageData pixels = picture->lock();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = pixels.getPixelPtr(x, y);
            for (int c = 0; c < pixels.bytesPerPixel; ++c)
                p[c] = uint8_t(x * 7 + y * 13 + c * 61);
        }
    return picture;
}

// What readTexture gives for the picture: RGBA, row 0 first.
std::vector<uint8_t> expectedRgba(MemoryTexture& picture) {
    const ImageData pixels = picture.lock();
    std::vector<uint8_t> rgba;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            const uint8_t* p = pixels.getPixelPtr(x, y);
            if (pixels.format == TextureFormat::L8)
                rgba.insert(rgba.end(), {p[0], p[0], p[0], 255});
            else
                rgba.insert(rgba.end(), p, p + 4);
        }
    return rgba;
}

// Frames of the main thread until the order is finished (a loaded machine
// may take long; a lost order fails the test rather than hang it).
bool waitFor(TextureOrder& order, TextureMaker::Made& made) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(60);
    while (!order.take(made)) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class TextureMakerTest : public ::testing::TestWithParam<GlKind> {
protected:
    void SetUp() override {
        std::string error;
        if (!engine::test::useGlContext(GetParam(), &error))
            VEK_SKIP_WITHOUT_DISPLAY(error);
    }
};

TEST_P(TextureMakerTest, TheMainContextDrawsExactlyThePicturesPixelsFromTheNameHandedOver) {
    const std::unique_ptr<TextureMaker> maker = TextureMaker::create();
    ASSERT_TRUE(maker);
    TextureMaker::setInstance(maker.get());
    // Mesa's contexts of both kinds (ES 3.2, desktop 4.5) make RGBA
    // textures with storage of a fixed size; other formats are made as the
    // main thread makes them.
    EXPECT_TRUE(maker->fixedStorage());
    struct Case {
        int width, height;
        TextureFormat format;
    };
    // Larger than one band of 4 MB, so filled in several with pauses
    // between; a luminance picture; a picture of one row.
    const Case cases[] = {
        {700, 1600, TextureFormat::R8G8B8A8},
        {37, 21, TextureFormat::L8},
        {1000, 1, TextureFormat::R8G8B8A8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const intrusive_ptr<MemoryTexture> picture = patterned(c.width, c.height, c.format);
        TextureOrder order(maker->make(picture));
        TextureMaker::Made made;
        ASSERT_TRUE(waitFor(order, made));
        ASSERT_NE(made.name, 0u);
        EXPECT_EQ(made.width, c.width);
        EXPECT_EQ(made.height, c.height);
        EXPECT_EQ(made.format, c.format);
        EXPECT_EQ(engine::test::readTexture(made.name, c.width, c.height), expectedRgba(*picture));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const GLuint name = made.name;
        glDeleteTextures(1, &name);
    }
    TextureMaker::setInstance(nullptr);
}

TEST_P(TextureMakerTest, APictureItCannotMakeComesBackWithoutANameToBeMadeOnTheMainThread) {
    const std::unique_ptr<TextureMaker> maker = TextureMaker::create();
    ASSERT_TRUE(maker);
    TextureMaker::setInstance(maker.get());
    // A compressed picture and an empty one: the main thread's upload knows them.
    intrusive_ptr<MemoryTexture> compressed(new MemoryTexture());
    compressed->init(8, 8, TextureFormat::ETC1);
    for (const intrusive_ptr<MemoryTexture>& picture : {compressed, intrusive_ptr<MemoryTexture>(new MemoryTexture())}) {
        TextureOrder order(maker->make(picture));
        TextureMaker::Made made;
        ASSERT_TRUE(waitFor(order, made));
        EXPECT_EQ(made.name, 0u);
    }
    TextureMaker::setInstance(nullptr);
}

TEST_P(TextureMakerTest, AnOrderGivenUpOrLeftAtTheEndLetsGoOfItsPicture) {
    const intrusive_ptr<MemoryTexture> givenUp = patterned(900, 900, TextureFormat::R8G8B8A8);
    const intrusive_ptr<MemoryTexture> leftQueued = patterned(900, 900, TextureFormat::R8G8B8A8);
    {
        const std::unique_ptr<TextureMaker> maker = TextureMaker::create();
        ASSERT_TRUE(maker);
        TextureMaker::setInstance(maker.get());
        { TextureOrder order(maker->make(givenUp)); }
        // Given up while the worker may still read it: kept until it is done.
        const Clock::time_point end = Clock::now() + std::chrono::seconds(60);
        while (givenUp->getRefCounter() > 1 && Clock::now() < end) {
            maker->collect();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(givenUp->getRefCounter(), 1);
        // Queued and never taken: the maker's end lets go of it.
        for (int i = 0; i < 3; ++i)
            (void)maker->make(leftQueued);
        TextureMaker::setInstance(nullptr);
    }
    EXPECT_EQ(leftQueued->getRefCounter(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, TextureMakerTest, ::testing::Values(GlKind::es, GlKind::desktop),
                         [](const auto& info) { return std::string(engine::test::glKindName(info.param)); });

TEST(TextureMakerWithoutContext, ThereIsNoMakerWithoutAGLContextToShare) {
    std::string error;
    if (!engine::test::useGlContext(GlKind::es, &error))
        VEK_SKIP_WITHOUT_DISPLAY(error);
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    SDL_GLContext context = SDL_GL_GetCurrentContext();
    SDL_GL_MakeCurrent(window, nullptr);
    EXPECT_FALSE(TextureMaker::create());
    SDL_GL_MakeCurrent(window, context);
}

}  // namespace
