// The soft pointer: its arrow drawn for real against the arrow's picture,
// pixel by pixel; and under a virtual X server of its own, the pointer
// following the real pointer (moved by the X server), keeping its pixel
// size on a scaled stage, hidden outside the window and while loading.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/core_state.h"
#include "engine/debug/mouse_pointer_actor.h"
#include "engine/platform/core.h"
#include "engine/platform/frame_update.h"
#include "engine/render/gl_api.h"
#include "engine/scene/draw/material.h"
#include "engine/scene/stage.h"
#include "tests/support/arrow_picture.h"
#include "tests/support/display_required.h"
#include "tests/support/gl/std_material_fixture.h"
#include "tests/support/virtual_x.h"

namespace {

using engine::Color;
using engine::test::colourNear;

Color expectedPixel(char picture, const Color& background) {
    if (picture == 'X')
        return Color(0, 0, 0, 255);
    if (picture == 'o')
        return Color(255, 255, 255, 255);
    return background;
}

TEST(SoftPointerImage, TheArrowIsThePicturePixelByPixel) {
    engine::test::MaterialScene scene(engine::test::GlKind::es, 16, 16);
    ASSERT_TRUE(scene.ok()) << scene.error();
    engine::IVideoDriver* previous = engine::IVideoDriver::instance();
    engine::IVideoDriver::setInstance(&scene.driver());
    {
        engine::spMousePointerActor pointer(new engine::MousePointerActor());
        ASSERT_NE(pointer->getPointerSprite(), nullptr);
        EXPECT_EQ(pointer->getPointerSprite()->getWidth(), 16);
        const Color background(0, 0, 255, 255);
        scene.draw(*pointer->getPointerSprite(), background);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_TRUE(colourNear(scene.pixel(x, y), expectedPixel(cursor_test::kArrowPicture[y][x], background)))
                    << "pixel " << x << ", " << y;
    }
    engine::IVideoDriver::setInstance(previous);
}

// ---- under a virtual X server ----

using test_support::VirtualX;

// SDL's release unloads the X and GL libraries it opened; their one-time
// allocations would then look like leaks without a module to name.
// Pinned, they stay loaded (and named by the suppressions).
void pinXLibraries() {
    const char* libraries[] = {"libX11.so.6",    "libXext.so.6",     "libXcursor.so.1", "libXi.so.6",
                               "libXrandr.so.2", "libXss.so.1",      "libXfixes.so.3",  "libxkbcommon.so.0",
                               "libdbus-1.so.3", "libGLX_mesa.so.0", "libGLX.so.0",     "libGL.so.1",
                               "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
    for (const char* library : libraries)
        dlopen(library, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
}

bool gLoading = false;
bool loadingProbe() { return gLoading; }

// An environment variable as it was, put back when the object goes: the
// cases after this one must not look for an X server that has gone.
class SavedVariable {
public:
    explicit SavedVariable(const char* name) : _name(name) {
        const char* value = std::getenv(name);
        _had = value != nullptr;
        if (value)
            _value = value;
    }
    ~SavedVariable() {
        if (_had)
            setenv(_name, _value.c_str(), 1);
        else
            unsetenv(_name);
    }
    SavedVariable(const SavedVariable&) = delete;
    SavedVariable& operator=(const SavedVariable&) = delete;

private:
    const char* _name;
    std::string _value;
    bool _had = false;
};

class SoftPointerUnderX : public ::testing::Test {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    void SetUp() override {
        x = std::make_unique<VirtualX>();
        if (x->display().empty())
            VEK_SKIP_WITHOUT_DISPLAY("no virtual X server (Xvfb) could be started");
        setenv("DISPLAY", x->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        pinXLibraries();
        // A drawing case before this one leaves SDL's video started on the
        // offscreen driver (the GL test context makes itself again after),
        // and the engine would open its window there instead of on X.
        SDL_Quit();
        engine::platform::InitOptions options;
        options.windowWidth = kWidth;
        options.windowHeight = kHeight;
        options.title = "soft pointer";
        std::string error;
        started = engine::platform::init(&options, error);
        ASSERT_TRUE(started) << error;
        stage = new engine::Stage(false);
        stage->setSize(kWidth, kHeight);
        engine::Stage::setInstance(stage);
        pointer = new engine::MousePointerActor(&loadingProbe);
        stage->addChild(pointer);
        gLoading = false;
    }
    void TearDown() override {
        pointer = nullptr;
        if (stage)
            stage->removeChildren();
        engine::Stage::setInstance(nullptr);
        stage = nullptr;
        if (started)
            engine::platform::release();
        x.reset();
    }

    SavedVariable display{"DISPLAY"};
    SavedVariable videoDriver{"SDL_VIDEODRIVER"};

    // Moves the X pointer and lets SDL take the events in.
    void moveMouse(int mx, int my, bool inWindow = true) {
        if (inWindow)
            SDL_WarpMouseInWindow(engine::platform::getWindow(), mx, my);
        else
            SDL_WarpMouseGlobal(mx, my);
        for (int i = 0; i < 50; ++i) {
            SDL_PumpEvents();
            int sx = 0, sy = 0;
            SDL_GetMouseState(&sx, &sy);
            const bool focused = SDL_GetMouseFocus() == engine::platform::getWindow();
            if (inWindow ? (focused && sx == mx && sy == my) : !focused)
                return;
            SDL_Delay(10);
        }
    }

    // A frame as the host draws it: cleared, the stage through the standard
    // material, read back before the swap.
    void drawFrame() {
        engine::platform::refreshDrawableSize();
        engine::IVideoDriver* driver = engine::IVideoDriver::instance();
        const Color clear(0, 0, 255, 255);
        driver->begin(engine::Rect(0, 0, kWidth, kHeight), &clear);
        engine::Material::setCurrent(nullptr);
        const engine::RectF clip(0, 0, kWidth, kHeight);
        engine::RenderState state;
        state.clip = &clip;
        state.material = engine::Material::getStandard();
        if (engine::STDRenderer* renderer = engine::Material::getStandardRenderer())
            renderer->setOrthoViewProjection(kWidth, kHeight, false);
        stage->render(state);
        engine::Material::setCurrent(nullptr);
    }
    Color pixel(int px, int py) const {
        uint8_t rgba[4] = {};
        glReadPixels(px, kHeight - 1 - py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return Color(rgba[0], rgba[1], rgba[2], rgba[3]);
    }

    std::unique_ptr<VirtualX> x;
    bool started = false;
    engine::spStage stage;
    engine::spMousePointerActor pointer;
};

TEST_F(SoftPointerUnderX, FollowsThePointerAtItsPixelSize) {
    stage->setScale(2, 2);
    stage->setPosition(10, 20);
    moveMouse(110, 220);
    ASSERT_EQ(SDL_GetMouseFocus(), engine::platform::getWindow());
    drawFrame();
    EXPECT_FLOAT_EQ(pointer->getX(), 50);
    EXPECT_FLOAT_EQ(pointer->getY(), 100);
    EXPECT_FLOAT_EQ(pointer->getScaleX(), 0.5f);
    EXPECT_FLOAT_EQ(pointer->getScaleY(), 0.5f);
    // The arrow at the hot spot, one window pixel per arrow pixel.
    EXPECT_TRUE(colourNear(pixel(110, 220), Color(255, 255, 255, 255)));
    EXPECT_TRUE(colourNear(pixel(111, 221), Color(0, 0, 0, 255)));
    EXPECT_TRUE(colourNear(pixel(118, 228), Color(0, 0, 0, 255)));
    EXPECT_TRUE(colourNear(pixel(126, 228), Color(0, 0, 255, 255)));

    stage->setScale(1, 1);
    stage->setPosition(0, 0);
    moveMouse(30, 40);
    drawFrame();
    EXPECT_FLOAT_EQ(pointer->getX(), 30);
    EXPECT_FLOAT_EQ(pointer->getY(), 40);
    EXPECT_TRUE(colourNear(pixel(31, 42), Color(0, 0, 0, 255)));
    EXPECT_TRUE(colourNear(pixel(111, 221), Color(0, 0, 255, 255)));
}

TEST_F(SoftPointerUnderX, HiddenOutsideTheWindowAndWhileLoading) {
    moveMouse(60, 60);
    drawFrame();
    EXPECT_TRUE(colourNear(pixel(61, 62), Color(0, 0, 0, 255)));

    gLoading = true;
    moveMouse(100, 100);
    drawFrame();
    EXPECT_TRUE(colourNear(pixel(101, 102), Color(0, 0, 255, 255)));
    EXPECT_FLOAT_EQ(pointer->getX(), 60);  // not even moved

    gLoading = false;
    moveMouse(600, 400, false);
    drawFrame();
    EXPECT_TRUE(colourNear(pixel(101, 102), Color(0, 0, 255, 255)));
    EXPECT_TRUE(colourNear(pixel(61, 62), Color(0, 0, 255, 255)));
}

}  // namespace
