// The cabinet key table and the key events that input changes make, read
// back from SDL's own event queue.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "engine/core/cabinet_keys.h"

namespace {

using namespace engine::key_devices;

// Cabinet codes are no SDL_Scancode values: read as the int they are.
int scancodeOf(const SDL_KeyboardEvent& e) {
    int code;
    // The copy takes the stored bytes as they are, so the field must be as wide as an int.
    std::memcpy(&code, &e.keysym.scancode, sizeof code);
    return code;
}

// Each test gets an emptied queue, so counts and order refer to its own events alone.
class SdlQueue : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    static std::vector<SDL_KeyboardEvent> keyEvents() {
        std::vector<SDL_KeyboardEvent> events;
        SDL_Event event;
        // Takes only the types from SDL_KEYDOWN to SDL_KEYUP and leaves others queued. Unlike
        // SDL_PollEvent it does not pump, so no new device input is gathered while reading.
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP) == 1)
            events.push_back(event.key);
        return events;
    }
};

TEST(CabinetKeyTable, EveryInputBitHasOneCodeAndLampsHaveTheirBits) {
    std::set<int> codes;
    for (int bit = 0; bit < kBoardInputBits; ++bit) {
        const int code = cabinetKeyOfInput(bit);
        ASSERT_NE(findCabinetKey(code), nullptr) << bit;
        // The lookup goes both ways: bit to code, and from that code back to the same bit.
        EXPECT_EQ(findCabinetKey(code)->inputBit, bit);
        codes.insert(code);
    }
    // A code shared by two bits would enter the set once and make it smaller than 24.
    EXPECT_EQ(codes.size(), 24u);
    EXPECT_EQ(cabinetKeyOfInput(21), 1636);
    EXPECT_EQ(cabinetKeyOfInput(14), 1632);  // the door

    std::set<int> slots, lampBits;
    // A negative lampSlot marks a key without a lamp, whose lampBit is not looked at.
    for (const CabinetKey& key : cabinetKeys())
        if (key.lampSlot >= 0) {
            slots.insert(key.lampSlot);
            lampBits.insert(key.lampBit);
        }
    EXPECT_EQ(slots.size(), 14u);
    EXPECT_EQ(lampBits, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 10, 15, 16, 17, 18, 19}));
    EXPECT_EQ(findCabinetKey(1612), nullptr);
    EXPECT_EQ(findCabinetKey(1639), nullptr);
}

TEST(CabinetKeyTable, PressedReadsTheKeysOwnInputBit) {
    const uint32_t doorOpen = 1u << 14;
    EXPECT_TRUE(cabinetKeyPressed(doorOpen, 1632));
    EXPECT_FALSE(cabinetKeyPressed(doorOpen, 1613));
    // The blue lamp has no input, whatever the word says.
    EXPECT_FALSE(cabinetKeyPressed(0xFFFFFF, 1637));
    // 0xFFFFFF sets all 24 input bits, so false here means that the code has no input on this
    // board: 1524 belongs to the USB panel's codes and 42 is an ordinary scancode.
    EXPECT_FALSE(cabinetKeyPressed(0xFFFFFF, 1638));
    EXPECT_FALSE(cabinetKeyPressed(0xFFFFFF, 1524));
    EXPECT_FALSE(cabinetKeyPressed(0xFFFFFF, 42));
    EXPECT_TRUE(cabinetKeyPressed(1u << 21, 1636));
}

TEST_F(SdlQueue, EachChangedBitGivesOneEventInRisingBitOrder) {
    // HOLD3 (bit 1) pressed, HOLD1 (bit 4) released, bit 21 pressed; bits 24
    // and up are not inputs and make nothing.
    const uint32_t before = (1u << 4) | (1u << 7) | (1u << 25);
    const uint32_t after = (1u << 1) | (1u << 7) | (1u << 21) | (1u << 30);
    // Bit 7 is set in both words, so a key that stays held makes no event. The result is the
    // number of events pushed.
    EXPECT_EQ(pushInputKeyEvents(before, after), 3);

    const auto events = keyEvents();
    ASSERT_EQ(events.size(), 3u);
    struct Expected {
        int code;
        bool down;
    };
    // The order follows the bits 1, 4 and 21, not the codes: 1615 comes before 1613.
    const Expected expected[] = {{1615, true}, {1613, false}, {1636, true}};
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        const SDL_KeyboardEvent& e = events[i];
        EXPECT_EQ(e.type, expected[i].down ? SDL_KEYDOWN : SDL_KEYUP);
        EXPECT_EQ(e.state, expected[i].down ? SDL_PRESSED : SDL_RELEASED);
        EXPECT_EQ(e.windowID, 0u);
        EXPECT_EQ(e.repeat, 0);
        EXPECT_EQ(scancodeOf(e), expected[i].code);
        // SDL's form for a key without a character: the code with the scancode mask bit set.
        EXPECT_EQ(e.keysym.sym, expected[i].code | SDLK_SCANCODE_MASK);
    }
}

TEST_F(SdlQueue, EveryInputBitReachesTheQueueAsItsCode) {
    for (int bit = 0; bit < kBoardInputBits; ++bit) {
        SCOPED_TRACE(bit);
        // Press and release are both queued before anything is read, so the queue also has to keep
        // them in order. Reading them empties it for the next bit.
        ASSERT_EQ(pushInputKeyEvents(0, 1u << bit), 1);
        ASSERT_EQ(pushInputKeyEvents(1u << bit, 0), 1);
        const auto events = keyEvents();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(scancodeOf(events[0]), cabinetKeyOfInput(bit));
        EXPECT_EQ(events[0].type, SDL_KEYDOWN);
        EXPECT_EQ(events[1].type, SDL_KEYUP);
    }
}

TEST_F(SdlQueue, AnUnchangedWordMakesNoEvent) {
    // Many bits are set in this word, so the test shows that keys held across two equal words are
    // not sent again.
    EXPECT_EQ(pushInputKeyEvents(0x00ABCDEF, 0x00ABCDEF), 0);
    EXPECT_TRUE(keyEvents().empty());
}

}  // namespace
