/*
 * Checks the keyboard queries against a fake key state. isPressed reads the live state, while
 * wasPressed and wasReleased compare it with the copy that update() takes, so update() belongs at
 * the start of a frame, before its events change the keys. Copies are taken only while at least
 * one user has called enable(). That count outlives a single test, so each test here gives back
 * the users it added.
 */
#include "engine/core/keyboard.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

namespace keyboard = engine::keyboard;

// A live key state as SDL reports it: 512 scancodes.
std::array<std::uint8_t, 512> gLive{};
// Tests lower this to act as a source with fewer keys; the array itself keeps its 512 entries.
int gLiveLength = 512;

const std::uint8_t* fakeState(int* length) {
    if (length)
        *length = gLiveLength;
    return gLive.data();
}

const std::uint8_t* noState(int* length) {
    if (length)
        *length = 0;
    return nullptr;
}

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLive.fill(0);
        gLiveLength = 512;
        keyboard::setStateSource(fakeState);
    }
    void TearDown() override { keyboard::setStateSource(nullptr); }
};

TEST_F(KeyboardTest, OnlyScancodesBelow256AreAnswered) {
    gLive.fill(1);
    struct Case {
        int scancode;
        bool pressed;
    };
    // 255 is the last code answered. 256 to 511 are held in the live state and still give false,
    // and negative codes must not index in front of it.
    const Case cases[] = {{0, true}, {4, true}, {255, true}, {256, false}, {300, false},
                          {511, false}, {512, false}, {-1, false}, {-512, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(keyboard::isPressed(c.scancode), c.pressed) << c.scancode;
        // With no copy ever taken, a held key counts as just pressed.
        EXPECT_EQ(keyboard::wasPressed(c.scancode), c.pressed) << c.scancode;
        EXPECT_FALSE(keyboard::wasReleased(c.scancode)) << c.scancode;
    }
}

TEST_F(KeyboardTest, ShorterLiveStateBoundsTheQueries) {
    gLive.fill(1);
    gLiveLength = 100;
    // 99 is the last index of a state with 100 entries.
    EXPECT_TRUE(keyboard::isPressed(99));
    EXPECT_FALSE(keyboard::isPressed(100));
    EXPECT_FALSE(keyboard::wasPressed(150));
}

TEST_F(KeyboardTest, MissingLiveStateAnswersFalse) {
    keyboard::setStateSource(noState);
    keyboard::enable();
    // With a user enabled, update() has to cope with a null state that it cannot copy.
    keyboard::update();
    EXPECT_FALSE(keyboard::isPressed(4));
    EXPECT_FALSE(keyboard::wasPressed(4));
    EXPECT_FALSE(keyboard::wasReleased(4));
    keyboard::disable();
}

TEST_F(KeyboardTest, EnabledSnapshotTellsEdgesFromHeldKeys) {
    constexpr int kSpace = 44;
    keyboard::enable();
    keyboard::update();  // start of the frame whose events press the key
    gLive[kSpace] = 1;
    EXPECT_TRUE(keyboard::isPressed(kSpace));
    EXPECT_TRUE(keyboard::wasPressed(kSpace));

    keyboard::update();  // next frame, still held
    EXPECT_TRUE(keyboard::isPressed(kSpace));
    EXPECT_FALSE(keyboard::wasPressed(kSpace));
    EXPECT_FALSE(keyboard::wasReleased(kSpace));

    gLive[kSpace] = 0;  // released during that frame
    // Live is 0 and the copy from the last update is still 1, which is the release edge; the next
    // update makes both 0 and ends it.
    EXPECT_TRUE(keyboard::wasReleased(kSpace));
    keyboard::update();
    EXPECT_FALSE(keyboard::wasReleased(kSpace));
    keyboard::disable();
}

TEST_F(KeyboardTest, SnapshotIsKeptOnlyWhileEnabled) {
    constexpr int kKey = 30;
    gLive[kKey] = 1;
    keyboard::update();  // nobody enabled it: no copy
    EXPECT_TRUE(keyboard::wasPressed(kKey));

    keyboard::enable();
    // Enabled twice, so it takes two calls of disable() to stop the copying.
    keyboard::enable();
    keyboard::update();
    EXPECT_FALSE(keyboard::wasPressed(kKey));
    keyboard::disable();
    keyboard::update();  // one user is left: still copying
    gLive[kKey] = 0;
    EXPECT_TRUE(keyboard::wasReleased(kKey));
    keyboard::disable();

    // The first new user starts from an empty copy.
    keyboard::enable();
    // The key is up now but was down in the last copy; had that copy survived, this would report a
    // release.
    EXPECT_FALSE(keyboard::wasReleased(kKey));
    keyboard::disable();
}

TEST_F(KeyboardTest, UnmatchedDisableDoesNotStopALaterEnable) {
    constexpr int kKey = 7;
    keyboard::disable();
    keyboard::disable();
    // The count must not have gone below zero: at -2 this call would only reach -1, update() would
    // take no copy, and the held key would still count as just pressed.
    keyboard::enable();
    gLive[kKey] = 1;
    keyboard::update();
    EXPECT_FALSE(keyboard::wasPressed(kKey));
    keyboard::disable();
}

// Runs without the fake source, on SDL's own state.
TEST(KeyboardSdl, LiveStateWithoutAWindowAnswersNoKey) {
    EXPECT_FALSE(engine::keyboard::isPressed(4));
    EXPECT_FALSE(engine::keyboard::isPressed(256));
}

}  // namespace
