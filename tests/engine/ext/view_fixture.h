#pragma once
// Driving the view actors as a player would: a stage that routes pointer
// events, an engine clock that advances in exact steps (the views time
// their samples by it) and frames that step the clock and update the view.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/engine_time.h"
#include "engine/ext/page_view_actor.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"
#include "engine/scene/update_id.h"

namespace ext_test {

// Sets the engine time in exact steps: the first reading only synchronises.
class EngineClock {
public:
    EngineClock() { engine::advanceTimeMS(_ticks); }
    void step(uint32_t ms) {
        _ticks += ms;
        engine::advanceTimeMS(_ticks);
    }

private:
    uint32_t _ticks = 0x40000000;
};

class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        stage = new engine::Stage(false);
        stage->setSize(400, 400);
    }
    void TearDown() override {
        stage->removeChildren();
        stage = nullptr;
    }

    // Puts the view on the stage at (0, 0) with the given size.
    template <class View>
    View* place(View* view, float w, float h) {
        view->setSize(w, h);
        stage->addChild(view);
        return view;
    }
    // A plain actor of the size as content (or as a child of `parent`).
    engine::spActor box(float x, float y, float w, float h, engine::Actor* parent = nullptr) {
        engine::spActor a(new engine::Actor());
        a->setPosition(x, y);
        a->setSize(w, h);
        if (parent)
            parent->addChild(a);
        return a;
    }

    void send(int type, float x, float y, int pointer = 1) {
        engine::TouchEvent e(type, true, engine::Vector2(x, y));
        e.index = uint8_t(pointer);
        stage->handleEvent(&e);
    }
    void press(float x, float y, int pointer = 1) { send(engine::TouchEvent::TOUCH_DOWN, x, y, pointer); }
    void move(float x, float y, int pointer = 1) { send(engine::TouchEvent::MOVE, x, y, pointer); }
    void release(float x, float y, int pointer = 1) { send(engine::TouchEvent::TOUCH_UP, x, y, pointer); }

    // One frame of `ms`: the clock steps, then the view is updated.
    void frame(engine::Actor& view, int ms) {
        clock.step(uint32_t(ms));
        engine::core::nextUpdateId();
        engine::UpdateState state;
        state.dt = ms;
        view.update(state);
    }
    void frames(engine::Actor& view, int count, int ms = 16) {
        for (int i = 0; i < count; ++i)
            frame(view, ms);
    }

    engine::intrusive_ptr<engine::Stage> stage;
    EngineClock clock;
};

}  // namespace ext_test
