/*
 * Drives the GLES texture class through uploads, region updates, locks, render targets and
 * release, then asks GL what arrived: pixels are read back, parameters and bindings queried, the
 * error flag inspected. The fixture makes the desktop context current and drains old GL errors
 * before a test body runs, so a later glGetError check speaks for that test. The created-texture
 * count and list are shared by the whole process, which is why they are compared with a value
 * taken at the start. Refusals are judged by captured standard output, so the capture must exist
 * before the call it watches.
 */
#include "engine/render/native_texture_gles.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <vector>

#include "engine/render/gl_api.h"
#include "engine/render/texture_format_gl.h"
#include "tests/support/gl/gl_test_context.h"
#include "tests/support/stdout_capture.h"

namespace {

using namespace engine;
using engine::test::GlKind;

using test_support::StdoutCapture;

using Pixels = std::vector<uint8_t>;

TEST(TextureFormatGL, MapsTheFormatsGLTakesAndRefusesTheRest) {
    struct Case {
        TextureFormat format;
        unsigned glFormat;
        unsigned glType;
        bool compressed;
    };
    // Compressed rows expect type 0 because glCompressedTexImage2D takes no pixel type argument.
    // Rows with format 0 are the refusals, and they leave the other two fields at zero and false
    // as well.
    const Case cases[] = {
        {TextureFormat::L8, GL_LUMINANCE, GL_UNSIGNED_BYTE, false},
        {TextureFormat::A8L8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, false},
        {TextureFormat::R8G8B8A8, GL_RGBA, GL_UNSIGNED_BYTE, false},
        {TextureFormat::R5G5B5A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, false},
        {TextureFormat::R4G4B4A4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, false},
        {TextureFormat::R5G6B5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false},
        {TextureFormat::PVRTC_2RGB, 0x8C01, 0, true},
        {TextureFormat::PVRTC_2RGBA, 0x8C03, 0, true},
        {TextureFormat::PVRTC_4RGB, 0x8C00, 0, true},
        {TextureFormat::PVRTC_4RGBA, 0x8C02, 0, true},
        {TextureFormat::ETC1, 0x8D64, 0, true},
        {TextureFormat::undefined, 0, 0, false},
        {TextureFormat::A8, 0, 0, false},
        {TextureFormat::B8G8R8A8, 0, 0, false},
        {TextureFormat::R8G8B8, 0, 0, false},
        {TextureFormat::B5G6R5, 0, 0, false},
        {TextureFormat::PVRTCII_2, 0, 0, false},
        {static_cast<TextureFormat>(40), 0, 0, false},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the text compared below holds the output of a single mapping
        // call.
        StdoutCapture capture;
        const GLPixelFormat gl = textureFormatToGL(c.format);
        EXPECT_EQ(gl.format, c.glFormat) << int(c.format);
        EXPECT_EQ(gl.type, c.glType) << int(c.format);
        EXPECT_EQ(gl.compressed, c.compressed) << int(c.format);
        // The whole text is compared, not searched: a mapped format must print nothing, and a
        // refused one prints one message with its numeric value. The cast value 40 gives "error:
        // unknown format: 40" and two line ends.
        const std::string expectedLog =
            c.glFormat ? "" : "error: unknown format: " + std::to_string(int(c.format)) + "\n\n";
        EXPECT_EQ(capture.text(), expectedLog);
    }
}

class NativeTextureGL : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp keeps the test body from running. It has to come before the
        // error loop, since GL calls without a current context have no defined result.
        ASSERT_TRUE(test::useGlContext(GlKind::desktop, &error)) << error;
        // glGetError hands back one recorded flag per call, so it is repeated until none is left.
        // An error left by an earlier test would otherwise fail a check in this one.
        while (glGetError() != GL_NO_ERROR) {
        }
    }

    static GLint parameter(const NativeTextureGLES& texture, GLenum name) {
        GLint value = 0;
        // glGetTexParameteriv answers for the bound texture, not for a name, so the texture is
        // bound first. It stays bound to GL_TEXTURE_2D afterwards.
        glBindTexture(GL_TEXTURE_2D, GLuint(texture.getHandle()));
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }

    static Pixels contents(const NativeTextureGLES& texture) {
        // The result is four RGBA bytes per pixel whatever the texture's own format: a 3 x 2 L8
        // texture gives 24 bytes. The size comes from the texture object, so a wrongly stored
        // width or height shows up as a mismatch too.
        return test::readTexture(unsigned(texture.getHandle()), texture.getWidth(), texture.getHeight());
    }
};

TEST_F(NativeTextureGL, ImageUploadHasDefaultsAndIsCounted) {
    uint8_t rgba[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};
    const int before = createdTexturesCount;
    intrusive_ptr<NativeTextureGLES> texture(new NativeTextureGLES);
    texture->init(ImageData(2, 2, 8, TextureFormat::R8G8B8A8, rgba));

    EXPECT_NE(texture->getHandle(), 0u);
    EXPECT_EQ(createdTexturesCount, before + 1);
    EXPECT_EQ(texture->getWidth(), 2);
    EXPECT_EQ(texture->getHeight(), 2);
    EXPECT_EQ(texture->getFormat(), TextureFormat::R8G8B8A8);
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(contents(*texture), Pixels(rgba, rgba + 16));

    texture->release();
    EXPECT_EQ(texture->getHandle(), 0u);
    EXPECT_EQ(createdTexturesCount, before);
    // A second release must find the handle already zero and do nothing; if it counted down again,
    // the total would end one below the starting value.
    texture->release();
    EXPECT_EQ(createdTexturesCount, before);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(NativeTextureGL, ReinitReplacesTheOldNameAndKeepsTheCount) {
    uint8_t rgba[4] = {1, 2, 3, 4};
    intrusive_ptr<NativeTextureGLES> texture(new NativeTextureGLES);
    texture->init(ImageData(1, 1, 4, TextureFormat::R8G8B8A8, rgba));
    const GLuint first = GLuint(texture->getHandle());
    // Taken after the first init, so the texture is already counted. The second init removes one
    // name and adds one, which leaves the total equal.
    const int count = createdTexturesCount;
    texture->init(ImageData(1, 1, 4, TextureFormat::R8G8B8A8, rgba));
    // GL is free to hand out a deleted name again. The new name must therefore differ from the old
    // one, or the glIsTexture check on the old number would be looking at the new texture.
    EXPECT_NE(GLuint(texture->getHandle()), first);
    EXPECT_EQ(glIsTexture(first), GL_FALSE);
    EXPECT_EQ(createdTexturesCount, count);
}

TEST_F(NativeTextureGL, TakenOverNamesDoNotUnbalanceTheCount) {
    GLuint name = 0;
    glGenTextures(1, &name);
    // The name came straight from glGenTextures, so the count does not include it yet. Whatever
    // init adds when it takes the name over, release has to take back.
    const int before = createdTexturesCount;
    intrusive_ptr<NativeTextureGLES> texture(new NativeTextureGLES);
    texture->init(NativeTextureHandle(name), 8, 8, TextureFormat::R8G8B8A8);
    EXPECT_EQ(texture->getHandle(), name);
    texture->release();
    EXPECT_EQ(createdTexturesCount, before);
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

TEST_F(NativeTextureGL, FilterAndWrapSwitches) {
    uint8_t rgba[4] = {};
    intrusive_ptr<NativeTextureGLES> texture(new NativeTextureGLES);
    texture->init(ImageData(1, 1, 4, TextureFormat::R8G8B8A8, rgba));
    // Linear filtering and edge clamping are already in force after an upload, so both are
    // switched off first; setting them to true at this point would prove nothing.
    texture->setLinearFilter(false);
    texture->setClampToEdge(false);
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_WRAP_T), GL_REPEAT);
    texture->setLinearFilter(true);
    texture->setClampToEdge(true);
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
}

TEST_F(NativeTextureGL, RenderTargetIsClearedAndLeavesThePreviousFramebufferBound) {
    // Another target bound, with a scissor rectangle left on by its user.
    intrusive_ptr<NativeTextureGLES> other(new NativeTextureGLES);
    other->init(16, 16, TextureFormat::R8G8B8A8, true);
    glBindFramebuffer(GL_FRAMEBUFFER, other->getFramebuffer());
    glEnable(GL_SCISSOR_TEST);
    // glClear obeys the scissor test. With this 1 x 1 rectangle still active, clearing the new
    // target would touch a single pixel and leave the rest undefined, so init has to suspend the
    // test and then turn it on again.
    glScissor(0, 0, 1, 1);

    intrusive_ptr<NativeTextureGLES> target(new NativeTextureGLES);
    target->init(256, 128, TextureFormat::R8G8B8A8, true);
    EXPECT_NE(target->getFramebuffer(), 0u);

    GLint viewport[4] = {}, bound = 0;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // The viewport does not go back with the framebuffer: it stays at the new target's 256 x 128
    // while the 16 x 16 target is bound again. Code that goes on drawing into the earlier target
    // must set its own viewport.
    EXPECT_EQ(viewport[2], 256);
    EXPECT_EQ(viewport[3], 128);
    EXPECT_EQ(GLuint(bound), other->getFramebuffer());
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // The switch belongs to the context, not to a framebuffer, so it would stay on for later
    // drawing and clearing.
    glDisable(GL_SCISSOR_TEST);

    glBindFramebuffer(GL_FRAMEBUFFER, target->getFramebuffer());
    const Pixels pixels = test::readPixels(0, 0, 256, 128);
    // Cleared means zero in the alpha channel too, so a fresh target is transparent black.
    EXPECT_EQ(pixels, Pixels(pixels.size(), 0));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    target->release();
    EXPECT_EQ(target->getFramebuffer(), 0u);
}

// Rows that are not a multiple of four bytes long, rows with a longer pitch
// (a part of a larger image) and bottom-up rows all arrive as they are.
TEST_F(NativeTextureGL, UploadsRowsOfAnyLengthAndPitch) {
    // Three L8 pixels per row: 3-byte rows.
    uint8_t grey[6] = {0, 100, 200, 50, 150, 250};
    // Three A8L8 pixels per row: 6-byte rows.
    uint8_t greyAlpha[12] = {10, 11, 20, 21, 30, 31, 40, 41, 50, 51, 60, 61};
    // The right 1 x 2 part of a 2 x 2 RGBA image: pitch 8, row 4.
    uint8_t wide[16] = {1, 1, 1, 1, 9, 8, 7, 6, 2, 2, 2, 2, 5, 4, 3, 2};
    // A bottom-up 1 x 2 RGBA image: data starts at the last row, pitch -4.
    uint8_t bottomUp[8] = {70, 71, 72, 73, 80, 81, 82, 83};

    struct Case {
        const char* name;
        ImageData view;
        Pixels expected;
    };
    // GL's default unpack alignment is 4, which would start the second 3-byte L8 row at byte 4
    // (150) instead of byte 3 (50). The sub-rectangle starts at byte 4 and keeps pitch 8, so it
    // reads bytes 4 to 7 and 12 to 15. The bottom-up view starts at byte 4 and steps back to byte
    // 0, which puts 80 before 70. L8 reads back as grey with alpha 255, A8L8 as grey with its own
    // alpha.
    const Case cases[] = {
        {"L8 odd row", ImageData(3, 2, 3, TextureFormat::L8, grey),
         {0, 0, 0, 255, 100, 100, 100, 255, 200, 200, 200, 255, 50, 50, 50, 255, 150, 150, 150, 255, 250, 250, 250, 255}},
        {"A8L8 odd row", ImageData(3, 2, 6, TextureFormat::A8L8, greyAlpha),
         {10, 10, 10, 11, 20, 20, 20, 21, 30, 30, 30, 31, 40, 40, 40, 41, 50, 50, 50, 51, 60, 60, 60, 61}},
        {"sub-rectangle", ImageData(2, 2, 8, TextureFormat::R8G8B8A8, wide).getRect(Rect(1, 0, 1, 2)),
         {9, 8, 7, 6, 5, 4, 3, 2}},
        {"bottom-up", ImageData(1, 2, -4, TextureFormat::R8G8B8A8, bottomUp + 4), {80, 81, 82, 83, 70, 71, 72, 73}},
    };
    for (const Case& c : cases) {
        intrusive_ptr<NativeTextureGLES> texture(new NativeTextureGLES);
        texture->init(c.view);
        EXPECT_EQ(contents(*texture), c.expected) << c.name;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.name;
    }
}

TEST_F(NativeTextureGL, UpdateRegionConvertsClipsAndHonoursThePitch) {
    uint8_t start[4 * 4] = {};
    intrusive_ptr<NativeTextureGLES> rgba(new NativeTextureGLES);
    rgba->init(ImageData(2, 2, 8, TextureFormat::R8G8B8A8, start));

    // A 2 x 2 view with pitch 12 placed at (1, 1): only its top-left pixel lands.
    uint8_t source[24] = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 9, 9, 9, 9, 9, 9, 9, 9, 0, 0, 0, 0};
    rgba->updateRegion(1, 1, ImageData(2, 2, 12, TextureFormat::R8G8B8A8, source));
    // A 2 x 2 block at (1, 1) reaches past a 2 x 2 texture, and glTexSubImage2D refuses such a
    // block as a whole with GL_INVALID_VALUE. The clean error flag shows that the clipping happens
    // before the call.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    Pixels expected(16, 0);
    // Pixel (1, 1) has index 1 * 2 + 1 = 3, hence bytes 12 to 15.
    expected[12] = 1, expected[13] = 2, expected[14] = 3, expected[15] = 4;
    EXPECT_EQ(contents(*rgba), expected);

    // RGBA pixels into a grey-alpha texture become luminance (10 + 20 + 30) / 3.
    uint8_t greyStart[2] = {0, 0};
    intrusive_ptr<NativeTextureGLES> grey(new NativeTextureGLES);
    grey->init(ImageData(1, 1, 2, TextureFormat::A8L8, greyStart));
    uint8_t colour[4] = {10, 20, 30, 40};
    grey->updateRegion(0, 0, ImageData(1, 1, 4, TextureFormat::R8G8B8A8, colour));
    // The grey 20 fills the three colour channels. The source alpha 40 is not carried over, so
    // alpha reads 0.
    EXPECT_EQ(contents(*grey), Pixels({20, 20, 20, 0}));
}

TEST_F(NativeTextureGL, UnreadableSourcesAreRefusedWithAnError) {
    uint8_t start[4] = {7, 7, 7, 7};
    intrusive_ptr<NativeTextureGLES> texture(new NativeTextureGLES);
    texture->init(ImageData(1, 1, 4, TextureFormat::R8G8B8A8, start));
    uint8_t bytes[16] = {};
    const ImageData bad[] = {
        ImageData(2, 2, 4, TextureFormat::R8G8B8A8, bytes),  // pitch shorter than a row
        ImageData(1, 1, 4, TextureFormat::R8G8B8A8, nullptr),
        ImageData(1, 1, 4, TextureFormat::ETC1, bytes),
        ImageData(-1, 1, 4, TextureFormat::R8G8B8A8, bytes),
    };
    for (const ImageData& view : bad) {
        StdoutCapture capture;
        texture->updateRegion(0, 0, view);
        EXPECT_NE(capture.text().find("error: "), std::string::npos);
    }
    // The texture holds sevens and the source bytes are zeros, so a refused update that still
    // reached GL would show here.
    EXPECT_EQ(contents(*texture), Pixels(start, start + 4));

    StdoutCapture capture;
    intrusive_ptr<NativeTextureGLES> refused(new NativeTextureGLES);
    // Two RGBA pixels need 8 bytes, but the view's pitch is 4. An init with such a view reports
    // the problem and raises no GL error.
    refused->init(bad[0]);
    EXPECT_NE(capture.text().find("pitch 4 is shorter than a row of 8 bytes"), std::string::npos);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(NativeTextureGL, AWriteLockNeverUploadsZerosOverThePixels) {
    uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    intrusive_ptr<NativeTextureGLES> texture(new NativeTextureGLES);
    texture->init(ImageData(2, 1, 8, TextureFormat::R8G8B8A8, rgba));
    // This texture was filled without asking for a kept copy, so a write lock has no pixels to
    // show and returns null data. Callers must test the pointer before writing, and the unlock
    // that follows must leave the GL image alone.
    const ImageData view = texture->lock(Texture::kLockWrite, nullptr);
    EXPECT_EQ(view.data, nullptr);
    texture->unlock();
    EXPECT_EQ(contents(*texture), Pixels(rgba, rgba + 8));
}

TEST_F(NativeTextureGL, LocksShowAndWriteBackAKeptCopy) {
    uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    intrusive_ptr<NativeTextureGLES> texture(new NativeTextureGLES);
    // The second argument asks for a copy in system memory, which the locks below hand out.
    texture->init(ImageData(2, 1, 8, TextureFormat::R8G8B8A8, rgba), true);
    ASSERT_TRUE(texture->hasSystemMemoryCopy());

    const Rect right(1, 0, 5, 5);  // reaches past the texture: clipped to 1 x 1
    ImageData view = texture->lock(Texture::kLockReadWrite, &right);
    // Fatal, because the next checks read through this pointer.
    ASSERT_NE(view.data, nullptr);
    EXPECT_EQ(view.width, 1);
    EXPECT_EQ(view.height, 1);
    // The view begins at the locked rectangle: element 0 is the red byte of the second pixel, at
    // byte 4 of the image.
    EXPECT_EQ(view.data[0], 5);
    view.data[0] = 200;
    // Changing the view touches system memory alone; unlock has to carry the new value to GL,
    // where the read-back finds 200.
    texture->unlock();
    EXPECT_EQ(contents(*texture), Pixels({1, 2, 3, 4, 200, 6, 7, 8}));

    // A later region update reaches the copy too.
    uint8_t blue[4] = {0, 0, 255, 255};
    texture->updateRegion(0, 0, ImageData(1, 1, 4, TextureFormat::R8G8B8A8, blue));
    view = texture->lock(Texture::kLockRead, nullptr);
    // Byte 2 is the blue of the first pixel: 3 in the original upload, 255 after the region
    // update. A copy left out of the update would still show 3.
    EXPECT_EQ(view.data[2], 255);
    texture->unlock();
}

TEST_F(NativeTextureGL, FormatsWithoutAnUploadGiveATextureWithoutImage) {
    uint8_t alpha[4] = {1, 2, 3, 4};
    const int before = createdTexturesCount;
    StdoutCapture capture;
    intrusive_ptr<NativeTextureGLES> texture(new NativeTextureGLES);
    texture->init(ImageData(2, 2, 2, TextureFormat::A8, alpha));
    EXPECT_EQ(capture.text(), "error: unknown format: 1\n\n");
    // With no GL format there is nothing to upload, yet the object still gets a name and is
    // counted, so release stays balanced. The single log line is the sign that the image is
    // absent.
    EXPECT_NE(texture->getHandle(), 0u);
    EXPECT_EQ(createdTexturesCount, before + 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(NativeTextureGL, ReleaseLeavesTheRestorableRegistry) {
    intrusive_ptr<NativeTextureGLES> texture(new NativeTextureGLES);
    texture->registerRestore([](Restorable*, void*) {}, nullptr);
    ASSERT_TRUE(texture->isRegistered());
    texture->release();
    EXPECT_FALSE(texture->isRegistered());
    // Compared as the NativeTexture base, because the address of a base can differ from that of
    // the whole object when a class has several bases.
    EXPECT_EQ(texture->getRestorableObject(), static_cast<NativeTexture*>(texture.get()));

    // Every init leaves it too: the owner registers again after filling the texture.
    texture->registerRestore([](Restorable*, void*) {}, nullptr);
    texture->init(4, 4, TextureFormat::R8G8B8A8);
    EXPECT_FALSE(texture->isRegistered());
}

// The list holds the textures that have a GL name, newest last, and only
// while they have it.
TEST_F(NativeTextureGL, CreatedTexturesListsTexturesWhileTheyHoldAName) {
    const size_t before = NativeTexture::getCreatedTextures().size();
    intrusive_ptr<NativeTextureGLES> texture(new NativeTextureGLES);
    // Constructing the object does not list it; it enters the list when init gives it a name.
    EXPECT_EQ(NativeTexture::getCreatedTextures().size(), before);
    texture->init(4, 4, TextureFormat::R8G8B8A8);
    std::vector<spNativeTexture> listed = NativeTexture::getCreatedTextures();
    ASSERT_EQ(listed.size(), before + 1);
    EXPECT_EQ(listed.back().get(), texture.get());
    // The vector holds smart pointers. If it kept this one, setting the texture to null at the end
    // would not drop the last reference, and the final size check would fail.
    listed.clear();
    texture->init(8, 8, TextureFormat::R8G8B8A8);
    EXPECT_EQ(NativeTexture::getCreatedTextures().size(), before + 1);
    texture->release();
    EXPECT_EQ(NativeTexture::getCreatedTextures().size(), before);
    texture->init(4, 4, TextureFormat::R8G8B8A8);
    StdoutCapture capture;
    NativeTexture::dumpCreatedTextures();
    EXPECT_NE(capture.text().find("created native textures dump:\n"), std::string::npos);
    // Dropped without a release call: destroying the last reference must take the texture off the
    // list by itself.
    texture = nullptr;
    EXPECT_EQ(NativeTexture::getCreatedTextures().size(), before);
}

TEST(NativeTextureES, CompressedImagesUploadPitchTimesHeightBytes) {
    std::string error;
    // Not part of the fixture, whose SetUp would make the desktop context current; this upload
    // needs the ES one.
    ASSERT_TRUE(test::useGlContext(GlKind::es, &error)) << error;
    while (glGetError() != GL_NO_ERROR) {
    }
    // 64 x 64 ETC1: 16 x 16 blocks of 8 bytes, 2,048 bytes = pitch 32 x height 64.
    std::vector<uint8_t> blocks(2048, 0x55);
    intrusive_ptr<NativeTextureGLES> texture(new NativeTextureGLES);
    // GL rejects a compressed upload whose byte count does not match the size and format. Pitch 32
    // is half a byte for each of 64 pixels, and 32 * 64 = 2,048 agrees with the block count.
    texture->init(ImageData(64, 64, 32, TextureFormat::ETC1, blocks.data()));
    EXPECT_NE(texture->getHandle(), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(texture->getFormat(), TextureFormat::ETC1);
}

}  // namespace
