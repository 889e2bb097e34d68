#pragma once
// The developer tools' tests: a real GL scene with the system resources, a
// global stage of the scene's size, the drawable size set to it, pointer
// events handed to the stage's input path and the engine time moved by hand.
#include <gtest/gtest.h>

#include <memory>

#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"
#include "tests/support/gl/std_material_fixture.h"

namespace debug_test {

class DeveloperToolsTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    void SetUp() override;
    void TearDown() override;

    // One frame: the time moves, the counters are zeroed as the frame
    // update zeroes them, the stage updates and is drawn.
    void frame(int ms = 16);
    void touch(int type, float x, float y, int pointer = 1);
    void click(float x, float y);

    std::unique_ptr<engine::test::MaterialScene> scene;
    std::unique_ptr<engine::test::SystemResourcesSession> system;
    engine::spStage stage;
};

void advanceTime(uint32_t ms);

}  // namespace debug_test
