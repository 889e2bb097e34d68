/*
 * Runs a stage on a GL scene entirely by hand: a test moves the time, draws frames and sends
 * pointer events itself. SetUp makes the scene first, then the system resources, then the stage,
 * and TearDown lets go of them in the reverse order. The tick count lives outside the fixture, so
 * time runs on from one test to the next.
 */
#include "debug_test_support.h"

#include "engine/core/core_state.h"
#include "engine/core/engine_time.h"
#include "engine/debug/debug_actor.h"
#include "engine/render/video_driver.h"
#include "engine/scene/update_id.h"

namespace debug_test {

using namespace engine;

namespace {
uint32_t gTicks = 5000;
bool gStarted = false;
}  // namespace

void advanceTime(uint32_t ms) {
    // The first call hands over the starting 5000 before the step is added, so a first step of 16
    // gives 5000, then 5016.
    if (!gStarted) {
        advanceTimeMS(gTicks);
        gStarted = true;
    }
    gTicks += ms;
    advanceTimeMS(gTicks);
}

void DeveloperToolsTest::SetUp() {
    scene = std::make_unique<test::MaterialScene>(test::GlKind::es, kWidth, kHeight);
    ASSERT_TRUE(scene->ok()) << scene->error();
    system = std::make_unique<test::SystemResourcesSession>();
    stage = new Stage(false);
    stage->setSize(kWidth, kHeight);
    Stage::setInstance(stage);
    core::setDrawableSize(kWidth, kHeight);
    advanceTime(0);
}

void DeveloperToolsTest::TearDown() {
    DebugActor::release();
    // A failed scene assertion ends SetUp before the stage exists, and TearDown still runs.
    if (stage)
        stage->removeChildren();
    Stage::setInstance(nullptr);
    stage = nullptr;
    system.reset();
    scene.reset();
}

void DeveloperToolsTest::frame(int ms) {
    advanceTime(uint32_t(ms));
    for (int32_t& count : IVideoDriver::_stats.elements)
        count = 0;
    core::nextUpdateId();
    stage->update();
    scene->draw(*stage);
}

void DeveloperToolsTest::touch(int type, float x, float y, int pointer) {
    TouchEvent event(type, true, Vector2(x, y));
    event.index = static_cast<uint8_t>(pointer);
    stage->handleEvent(&event);
}

void DeveloperToolsTest::click(float x, float y) {
    touch(TouchEvent::TOUCH_DOWN, x, y);
    touch(TouchEvent::TOUCH_UP, x, y);
}

}  // namespace debug_test
