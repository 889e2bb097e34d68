// Pointer slots of the pointer input, the touch calibration and the raw
// pointer record, without a window.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "engine/platform/pointer_input.h"
#include "engine/platform/raw_pointer_state.h"
#include "engine/scene/touch_event.h"

namespace engine::platform {
namespace {

// Checks how pointer indices, SDL finger ids and buttons map onto a fixed table of pointers, and
// how the raw record follows the same kinds of events. The PointerSlots tests call a fresh
// PointerInput directly: a finger takes a slot on its first lookup, keeps it, and gives it back
// when its release is dispatched. The RawPointerRecord tests feed hand-built SDL events to
// RawPointerState::update and read its public fields. The two classes share no state here, and
// nothing passes through SDL's event queue.
TEST(PointerSlots, PointerForIndexClampsToTheTable) {
    PointerInput input;
    struct Case {
        int index;
        int expected;
    };
    // Valid indices run from 1 to 18. Anything below gives pointer 1 and anything above gives 18,
    // so -3 becomes 1 and 400 becomes 18, and the result can be used without a null check.
    const Case cases[] = {{-3, 1}, {0, 1}, {1, 1}, {9, 9}, {17, 17}, {18, 18}, {400, 18}};
    for (const Case& c : cases)
        EXPECT_EQ(input.pointerForIndex(c.index)->getIndex(), c.expected) << c.index;
}

TEST(PointerSlots, FingersKeepTheirSlotAndFingerZeroHasOne) {
    PointerInput input;
    // Finger id 0 is a real finger, so it cannot double as the mark of a free slot; a free slot
    // answers -1, as slot 3 does below.
    EXPECT_EQ(input.slotForTouchId(0), 1);
    EXPECT_EQ(input.slotForTouchId(77), 2);
    EXPECT_EQ(input.slotForTouchId(0), 1) << "the same finger finds its slot again";
    EXPECT_EQ(input.fingerOfSlot(1), 0);
    EXPECT_EQ(input.fingerOfSlot(2), 77);
    EXPECT_EQ(input.fingerOfSlot(3), -1);
}

TEST(PointerSlots, EighteenthFingerGetsNoPointerUntilASlotFrees) {
    PointerInput input;
    // Fingers 1000 to 1016 fill slots 1 to 17 in order. Slot 18 exists in the table but is never
    // handed to a finger, so the next newcomer gets -1 and a null pointer.
    for (int finger = 0; finger < 17; ++finger)
        ASSERT_EQ(input.pointerForTouchId(1000 + finger)->getIndex(), finger + 1);
    EXPECT_EQ(input.slotForTouchId(5000), -1);
    EXPECT_EQ(input.pointerForTouchId(5000), nullptr);

    // The release of finger 1004 (pointer 5) frees its slot for the newcomer.
    PointerState& fifth = *input.pointerForTouchId(1004);
    // The null first argument does not stop the bookkeeping: the release still frees the slot.
    input.dispatchButton(nullptr, 0, TouchEvent::TOUCH_UP, fifth, 1.0f, 2.0f, 1.0f);
    EXPECT_EQ(input.fingerOfSlot(5), -1);
    EXPECT_EQ(input.pointerForTouchId(5000)->getIndex(), 5);
}

TEST(PointerSlots, ButtonsSetAndClearThePressedMaskAndThePosition) {
    PointerInput input;
    PointerState& mouse = *input.pointerForIndex(18);
    // Button n owns bit n of the mask: button 2 sets 0b100 and button 0 adds 0b001, which makes
    // 0b101. Releasing button 2 clears its own bit alone, and the position follows presses and
    // releases alike.
    input.dispatchButton(nullptr, 2, TouchEvent::TOUCH_DOWN, mouse, 3.0f, 4.0f, 1.0f);
    input.dispatchButton(nullptr, 0, TouchEvent::TOUCH_DOWN, mouse, 5.0f, 6.0f, 1.0f);
    EXPECT_EQ(mouse.getPressedMask(), 0b101);
    input.dispatchButton(nullptr, 2, TouchEvent::TOUCH_UP, mouse, 7.0f, 8.0f, 1.0f);
    EXPECT_EQ(mouse.getPressedMask(), 0b001);
    EXPECT_EQ(mouse.getPosition(), Vector2(7.0f, 8.0f));
    input.dispatchMotion(nullptr, mouse, 9.0f, 1.0f, 1.0f);
    EXPECT_EQ(mouse.getPressedMask(), 0b001) << "motion leaves the buttons alone";
    EXPECT_EQ(mouse.getPosition(), Vector2(9.0f, 1.0f));
}

TEST(PointerSlots, SdlButtonsMapToTouchButtons) {
    // SDL counts left, middle and right from 1, touch buttons from 0, so these three shift down by
    // one. The extra buttons fall back to 0, the left one.
    EXPECT_EQ(PointerInput::touchButtonOf(SDL_BUTTON_LEFT), 0);
    EXPECT_EQ(PointerInput::touchButtonOf(SDL_BUTTON_MIDDLE), 1);
    EXPECT_EQ(PointerInput::touchButtonOf(SDL_BUTTON_RIGHT), 2);
    EXPECT_EQ(PointerInput::touchButtonOf(SDL_BUTTON_X1), 0);
    EXPECT_EQ(PointerInput::touchButtonOf(SDL_BUTTON_X2), 0);
}

SDL_Event fingerEvent(Uint32 type, int64_t finger, float x = 0.5f, float y = 0.5f) {
    SDL_Event e{};
    e.type = type;
    // Each built event carries the same device id, 1. The record keys a touch by device and finger
    // together, hence the {1, 99} looked up further down.
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = 0.75f;
    return e;
}

SDL_Event buttonEvent(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

TEST(RawPointerRecord, MouseButtonsAreKeptBySdlNumber) {
    RawPointerState raw;
    raw.update(buttonEvent(SDL_MOUSEBUTTONDOWN, 4, 12, 34));
    // The list grows to the highest button seen plus one, because SDL's number is the index:
    // button 4 makes 5 entries, and those not pressed read false.
    ASSERT_EQ(raw.mouseButtons.size(), 5u);
    EXPECT_TRUE(raw.mouseButtons[4]);
    EXPECT_FALSE(raw.mouseButtons[1]);
    EXPECT_EQ(raw.mouseX, 12);
    EXPECT_EQ(raw.mouseY, 34);
    raw.update(buttonEvent(SDL_MOUSEBUTTONUP, 4, 1, 2));
    EXPECT_FALSE(raw.mouseButtons[4]);
    EXPECT_EQ(raw.mouseX, 1);
}

TEST(RawPointerRecord, TouchesLiveFromDownToUp) {
    RawPointerState raw;
    raw.update(fingerEvent(SDL_FINGERMOTION, 3));
    EXPECT_TRUE(raw.touches.empty()) << "a motion without a press is not a touch";
    raw.update(fingerEvent(SDL_FINGERDOWN, 3, 0.1f, 0.2f));
    raw.update(fingerEvent(SDL_FINGERMOTION, 3, 0.3f, 0.4f));
    ASSERT_EQ(raw.touches.size(), 1u);
    // This reference points into the map and dies with the entry at the finger's release, so it
    // must not be read after the FINGERUP below.
    const RawTouch& touch = raw.touches.begin()->second;
    EXPECT_TRUE(touch.down);
    EXPECT_FLOAT_EQ(touch.x, 0.3f);
    EXPECT_FLOAT_EQ(touch.pressure, 0.75f);
    raw.update(fingerEvent(SDL_FINGERUP, 3));
    EXPECT_TRUE(raw.touches.empty());
}

TEST(RawPointerRecord, FullTouchMapTakesNoNewTouchButStillAppliesReleases) {
    RawPointerState raw;
    for (int finger = 0; finger < 50; ++finger)
        raw.update(fingerEvent(SDL_FINGERDOWN, finger));
    ASSERT_EQ(raw.touches.size(), 50u);

    // At 50 touches a new finger is dropped, not swapped for an older one. It enters only by a
    // later press, once there is room.
    raw.update(fingerEvent(SDL_FINGERDOWN, 99));
    EXPECT_EQ(raw.touches.size(), 50u);
    EXPECT_EQ(raw.touches.count({1, 99}), 0u);

    // Every lift is taken in, so a full map drains again.
    for (int finger = 0; finger < 50; ++finger)
        raw.update(fingerEvent(SDL_FINGERUP, finger));
    EXPECT_TRUE(raw.touches.empty());
    raw.update(fingerEvent(SDL_FINGERDOWN, 99));
    EXPECT_EQ(raw.touches.size(), 1u);
}

TEST(RawPointerRecord, OtherEventsChangeNothing) {
    RawPointerState raw;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    raw.update(key);
    EXPECT_TRUE(raw.mouseButtons.empty());
    EXPECT_TRUE(raw.touches.empty());
}

}  // namespace
}  // namespace engine::platform
