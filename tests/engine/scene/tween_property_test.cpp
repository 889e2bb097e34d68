/*
 * Plays tweens on small holder classes and checks what they write to a property from frame to
 * frame. A property struct names its client and value types and gives a static get and set,
 * through which the tween reads its start and writes its results. make creates and initialises a
 * tween without starting it, addTween starts it, and advance plays a number of milliseconds as one
 * frame. Interpolation and wrapping are also tested directly, without a holder.
 */
#include "engine/scene/tween_property.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/color.h"
#include "scene_test_support.h"

namespace {

using engine::Color;
using engine::intrusive_ptr;
using engine::Tween;
using scene_test::step;
using scene_test::TestHolder;

struct ValueProperty {
    using client_type = TestHolder;
    using value_type = float;
    static float get(const TestHolder& h) { return h.value; }
    static void set(TestHolder& h, float v) { h.value = v; }
};

// A class of its own below TestHolder, so that a plain TestHolder is a wrong client for the alpha
// and colour properties.
class PaintedHolder : public TestHolder {
public:
    uint8_t alpha = 0;
    Color color;
};

struct AlphaProperty {
    using client_type = PaintedHolder;
    using value_type = uint8_t;
    static uint8_t get(const PaintedHolder& h) { return h.alpha; }
    static void set(PaintedHolder& h, uint8_t v) { h.alpha = v; }
};

struct ColorProperty {
    using client_type = PaintedHolder;
    using value_type = Color;
    static Color get(const PaintedHolder& h) { return h.color; }
    static void set(PaintedHolder& h, const Color& c) { h.color = c; }
};

// One loop, one-sided and without delay. The arguments go to the constructor with the types they
// are given, which is why the callers write uint8_t(255) or 30.0f.
template <class T, class... Args>
intrusive_ptr<T> make(int duration, int ease, Args... args) {
    intrusive_ptr<T> t(new T(args...));
    t->init(duration, 1, false, 0, ease);
    return t;
}

void advance(engine::TweensHolder& holder, int dt) {
    scene_test::nextFrame();
    holder.update(step(dt));
}

TEST(PropertyTween, RunsFromTheValueAtStartToTheEnd) {
    intrusive_ptr<TestHolder> holder(new TestHolder());
    holder->value = 10;
    auto t = make<engine::TweenT<ValueProperty>>(100, Tween::ease_linear, 30.0f);
    holder->value = 20;  // the start is read when the tween starts, not when it is made
    holder->addTween(t);
    // Adding the tween is enough to start it; no frame has run yet.
    EXPECT_TRUE(t->hasStart());
    EXPECT_EQ(t->getStart(), 20.0f);
    advance(*holder, 25);
    // A quarter of the way from 20 to 30.
    EXPECT_FLOAT_EQ(holder->value, 22.5f);
    // 105 ms in total, past the duration of 100: the property must stop at the end value and not
    // run beyond it.
    advance(*holder, 80);
    EXPECT_EQ(holder->value, 30.0f);
    EXPECT_EQ(t->getStatus(), Tween::status_finished);
}

// A duration of 0 leaves nothing to play: whichever way the tween ends, its
// done event already sees the property where the run ends.
TEST(PropertyTween, ZeroDurationEndsAtTheEndValue) {
    enum Ending { frame, completeAtOnce, completeWithAStep };
    struct Case {
        const char* name;
        int loops;
        bool twoSides;
        int delay;
        int runFirst;  // ms played at 100 ms per loop before the duration becomes 0; -1: 0 from the start
        Ending ending;
        float expected;
    };
    // A one-sided run ends at 100 however many loops it has, while a two-sided one comes back to
    // 0. In the case with 130 ms the duration changes at 30 % of the second loop.
    const Case cases[] = {
        {"zero from the start, frame", 1, false, 0, -1, frame, 100},
        {"set to 0 at 30 %, frame", 1, false, 0, 30, frame, 100},
        {"set to 0 at 30 %, complete()", 1, false, 0, 30, completeAtOnce, 100},
        {"set to 0 at 30 %, complete(10)", 1, false, 0, 30, completeWithAStep, 100},
        {"three loops", 3, false, 0, 130, frame, 100},
        {"endless", 0, false, 0, 30, frame, 100},
        {"loops for ever", Tween::kLoopForever, false, 0, 30, frame, 100},
        {"delayed, frame", 1, false, 50, -1, frame, 100},
        {"delayed, complete()", 1, false, 50, -1, completeAtOnce, 100},
        {"two-sided: back at the start", 1, true, 0, 30, frame, 0},
        {"two-sided, complete()", 1, true, 0, 30, completeAtOnce, 0},
    };
    for (const Case& c : cases) {
        intrusive_ptr<TestHolder> holder(new TestHolder());
        intrusive_ptr<engine::TweenT<ValueProperty>> t(new engine::TweenT<ValueProperty>(100.0f));
        t->init(100, c.loops, c.twoSides, c.delay);
        // No case expects -1, so it would show that the done event never came.
        float atDone = -1;
        // Reads the property inside the event, because a final value written only after the event
        // would pass the check on the holder and still be too late for listeners.
        t->addDoneCallback(engine::EventCallback::fromFunction([&](engine::Event*) { atDone = holder->value; }));
        if (c.runFirst < 0)
            t->setDuration(0);
        holder->addTween(t);
        if (c.runFirst >= 0) {
            advance(*holder, c.runFirst);
            t->setDuration(0);
        }
        if (c.ending == frame)
            advance(*holder, 60);  // past the delay
        else if (c.ending == completeAtOnce)
            t->complete();
        else
            t->complete(10);
        EXPECT_EQ(t->getStatus(), Tween::status_finished) << c.name;
        EXPECT_EQ(atDone, c.expected) << c.name;
        EXPECT_EQ(holder->value, c.expected) << c.name;
    }
}

TEST(PropertyTween, InExpoStartsATenthOfAPercentIn) {
    intrusive_ptr<TestHolder> holder(new TestHolder());
    auto t = make<engine::TweenT<ValueProperty>>(100, Tween::ease_inExpo, 1000.0f);
    holder->addTween(t);
    // The first value is written on adding, and at t = 0 this ease is already at 2 to the power
    // -10: 1000 / 1024.
    EXPECT_FLOAT_EQ(holder->value, 0.9765625f);
}

TEST(PropertyTween, AlphaOvershootIsClampedInsteadOfWrapping) {
    intrusive_ptr<PaintedHolder> holder(new PaintedHolder());
    auto t = make<engine::TweenT<AlphaProperty>>(100, Tween::ease_outBack, uint8_t(255));
    holder->addTween(t);
    EXPECT_EQ(holder->alpha, 0);
    // Stored in a uint8_t without the clamp, 280 would become 280 - 256 = 24, a nearly transparent
    // flash near the end.
    advance(*holder, 58);  // outBack peaks near 1.1: 280 before clamping
    EXPECT_GT(t->getPercent(), 1.09f);
    EXPECT_EQ(holder->alpha, 255);
    advance(*holder, 40);
    EXPECT_EQ(holder->alpha, 255);
}

TEST(PropertyTween, ColourChannelsInterpolateAndClampEachOnItsOwn) {
    struct Case {
        float percent;
        Color expected;
    };
    const Color from(0, 100, 255, 10);
    const Color to(255, 200, 0, 20);
    // Halves are cut off, not rounded: 127.5 becomes 127. At 1.2 red would be 306 and blue -51, so
    // they stop at 255 and 0, while green goes on past its end value to 220.
    const Case cases[] = {
        {0.0f, from},
        {0.5f, Color(127, 150, 127, 15)},
        {1.0f, to},
        {1.2f, Color(255, 220, 0, 22)},
        {-0.2f, Color(0, 80, 255, 8)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::interpolate(from, to, c.percent), c.expected) << c.percent;
    // A percent that is not a number gives the start value.
    EXPECT_EQ(engine::interpolate(uint8_t(5), uint8_t(9), std::nanf("")), 5);
}

TEST(PropertyTween, ColourTweenWritesTheClient) {
    intrusive_ptr<PaintedHolder> holder(new PaintedHolder());
    holder->color = Color(0, 0, 0, 0);
    auto t = make<engine::TweenT<ColorProperty>>(100, Tween::ease_linear, Color(200, 100, 50, 255));
    holder->addTween(t);
    advance(*holder, 50);
    EXPECT_EQ(holder->color, Color(100, 50, 25, 127));
}

TEST(PropertyTween, ClientOfAnotherClassIsLeftAlone) {
    intrusive_ptr<TestHolder> plain(new TestHolder());
    auto t = make<engine::TweenT<AlphaProperty>>(100, Tween::ease_linear, uint8_t(255));
    plain->addTween(t);
    advance(*plain, 50);
    // A TestHolder is not the client class of AlphaProperty, so no start value is read and nothing
    // is written. Its time still runs, and the tween finishes as usual.
    EXPECT_FALSE(t->hasStart());
    advance(*plain, 60);
    EXPECT_EQ(t->getStatus(), Tween::status_finished);
}

TEST(PropertyTween, WrapIntoRange) {
    struct Case {
        float v, lower, upper, expected;
    };
    // Both bounds belong to the range and stay as they are. A value below is moved up by whole
    // ranges and lands on the upper bound when it fits exactly: -10 gives 10, not 0.
    const Case cases[] = {
        {5, 0, 10, 5},   {12, 0, 10, 2},  {-3, 0, 10, 7}, {10, 0, 10, 10},
        {25, 0, 10, 5},  {0, 0, 10, 0},   {-10, 0, 10, 10}, {7, 5, 5, 7},  // empty range: unchanged
        {7, 10, 0, 7},                                                  // inverted range: unchanged
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(engine::wrapIntoRange(c.v, c.lower, c.upper), c.expected)
            << c.v << " in " << c.lower << ".." << c.upper;
    EXPECT_TRUE(std::isnan(engine::wrapIntoRange(std::nanf(""), 0, 10)));
}

TEST(PropertyTween, WrappedTweenReentersFromTheOtherEnd) {
    intrusive_ptr<TestHolder> holder(new TestHolder());
    holder->value = 4;
    // The end value may lie outside the range, since the wrap is applied to what gets written. The
    // run covers 20, two lengths of the range, so both checks find the 4 it started with.
    auto t = make<engine::TweenWrappedT<ValueProperty>>(100, Tween::ease_linear, 24.0f, 0.0f, 10.0f);
    holder->addTween(t);
    advance(*holder, 50);  // 14 wraps to 4
    EXPECT_FLOAT_EQ(holder->value, 4.0f);
    advance(*holder, 50);  // 24 wraps to 4
    EXPECT_FLOAT_EQ(holder->value, 4.0f);
}

TEST(PropertyTween, DummyTweenIsATimer) {
    intrusive_ptr<TestHolder> holder(new TestHolder());
    intrusive_ptr<engine::TweenDummy> timer(new engine::TweenDummy());
    timer->init(50);
    int done = 0;
    timer->addDoneCallback(engine::EventCallback::fromFunction([&](engine::Event*) { ++done; }));
    holder->addTween(timer);
    advance(*holder, 30);
    EXPECT_EQ(done, 0);
    advance(*holder, 30);
    EXPECT_EQ(done, 1);
    // The timer has no property to write, so the holder's value stays untouched.
    EXPECT_EQ(holder->value, 0.0f);
}

}  // namespace
