// The cursor cache through its seam (made once per id, selected, freed), the
// bytes of the built-in arrow against its picture, and the one soft pointer
// that a world's stage takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/host_cursors.h"
#include "app/host_services.h"
#include "engine/debug/mouse_pointer_actor.h"
#include "engine/scene/stage.h"
#include "tests/support/arrow_picture.h"

namespace {

// Runs the host's cursor functions against a table of fake SDL calls, which write down what they
// are asked and hand back made-up handles, so no real cursor is created. The fakes share one
// record: the fixture empties it before each test, and the tests read from it which cursors were
// made, selected and freed and what bytes the arrow had. The last test uses no fakes and follows
// the soft pointer through creation, removal from the stage and release.
struct Recorded {
    std::vector<int> systemMade;
    int customMade = 0;
    std::vector<SDL_Cursor*> selected;
    std::vector<SDL_Cursor*> freed;
    std::vector<uint8_t> data;
    std::vector<uint8_t> mask;
    int w = 0, h = 0, hotX = -1, hotY = -1;
    bool failSystem = false;
};

// The fakes capture nothing, so they reach the record through this one static object; whatever a
// test leaves in it stays until the next SetUp.
Recorded& recorded() {
    static Recorded r;
    return r;
}

// The handle points at nothing and may only be compared. Its value tells its source: system id 3
// gives 0x1003, the custom cursor 0x2000.
SDL_Cursor* fakeHandle(uintptr_t value) { return reinterpret_cast<SDL_Cursor*>(value); }

const host::CursorCalls kFakeCalls = {
    [](SDL_SystemCursor id) -> SDL_Cursor* {
        // Noted before the failure is decided, so an attempt that returns null is counted too.
        recorded().systemMade.push_back(int(id));
        return recorded().failSystem ? nullptr : fakeHandle(0x1000 + uintptr_t(id));
    },
    [](const Uint8* data, const Uint8* mask, int w, int h, int hotX, int hotY) -> SDL_Cursor* {
        Recorded& r = recorded();
        ++r.customMade;
        // One bit per pixel: 16 x 16 gives 32 bytes for each bitmap. They are copied so that the
        // test can read them after the call has returned.
        r.data.assign(data, data + w * h / 8);
        r.mask.assign(mask, mask + w * h / 8);
        r.w = w;
        r.h = h;
        r.hotX = hotX;
        r.hotY = hotY;
        return fakeHandle(0x2000);
    },
    [](SDL_Cursor* cursor) { recorded().selected.push_back(cursor); },
    [](SDL_Cursor* cursor) { recorded().freed.push_back(cursor); },
};

class HostCursors : public ::testing::Test {
protected:
    void SetUp() override {
        recorded() = Recorded();
        previous = host::setCursorCalls(kFakeCalls);
    }
    void TearDown() override {
        // Must come before the real calls are put back: the cache still holds made-up handles,
        // which SDL itself must never be given to free.
        host::freeSystemCursors();
        host::setCursorCalls(previous);
    }
    host::CursorCalls previous{};
};

TEST_F(HostCursors, EachIdIsMadeOnceAndSelectedEveryTime) {
    host::setSystemCursor(101);
    host::setSystemCursor(101);
    EXPECT_EQ(recorded().customMade, 1);
    EXPECT_EQ(recorded().selected, (std::vector<SDL_Cursor*>{fakeHandle(0x2000), fakeHandle(0x2000)}));
    host::setSystemCursor(3);
    host::setSystemCursor(11);
    host::setSystemCursor(3);
    EXPECT_EQ(recorded().systemMade, (std::vector<int>{3, 11}));
    EXPECT_EQ(recorded().selected.back(), fakeHandle(0x1003));
    EXPECT_EQ(host::cachedCursorCount(), 3u);
}

// An id without a cursor is kept as none: SDL is asked to show none (it
// redraws the one it has), and it is never made again.
TEST_F(HostCursors, IdsWithoutACursorAreCachedEmpty) {
    for (int id : {12, -1, 100, 12}) {
        host::setSystemCursor(id);
        EXPECT_EQ(recorded().selected.back(), nullptr) << id;
    }
    EXPECT_TRUE(recorded().systemMade.empty());
    EXPECT_EQ(recorded().customMade, 0);
    // Four calls but three entries, since 12 is asked for twice.
    EXPECT_EQ(host::cachedCursorCount(), 3u);
    recorded().failSystem = true;
    host::setSystemCursor(5);
    host::setSystemCursor(5);
    EXPECT_EQ(recorded().systemMade, (std::vector<int>{5}));  // a failed creation is not retried
}

TEST_F(HostCursors, TheReleaseFreesEveryCursorOnceAndEmptiesTheCache) {
    host::setSystemCursor(0);
    host::setSystemCursor(101);
    host::setSystemCursor(42);
    host::freeSystemCursors();
    std::vector<SDL_Cursor*> freed = recorded().freed;
    // Sorted because the order of freeing is not part of what is checked.
    std::sort(freed.begin(), freed.end());
    // Three ids were cached but two handles are freed: 42 has no cursor, and no null reaches the
    // free call.
    EXPECT_EQ(freed, (std::vector<SDL_Cursor*>{fakeHandle(0x1000), fakeHandle(0x2000)}));
    EXPECT_EQ(host::cachedCursorCount(), 0u);
    host::freeSystemCursors();
    EXPECT_EQ(recorded().freed.size(), 2u);
    host::setSystemCursor(101);
    EXPECT_EQ(recorded().customMade, 2);
}

// SDL's rule: data bit 1 black, data 0 with mask 1 white, both 0 transparent.
TEST_F(HostCursors, TheBuiltInArrowIsThePicturePixelByPixel) {
    host::setSystemCursor(101);
    const Recorded& r = recorded();
    ASSERT_EQ(r.w, 16);
    ASSERT_EQ(r.h, 16);
    EXPECT_EQ(r.hotX, 0);
    EXPECT_EQ(r.hotY, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The highest bit is the leftmost pixel, and a row takes two bytes: x = 10, y = 3 is
            // byte 7, bit 0x20.
            const uint8_t bit = uint8_t(0x80 >> (x % 8));
            const bool data = r.data[size_t(y * 2 + x / 8)] & bit;
            const bool mask = r.mask[size_t(y * 2 + x / 8)] & bit;
            const char drawn = data ? 'X' : mask ? 'o' : '.';
            EXPECT_EQ(drawn, cursor_test::kArrowPicture[y][x]) << "pixel " << x << ", " << y;
        }
}

TEST(HostSoftCursor, OnePointerStaysAChildOfTheStageUntilTheRelease) {
    engine::spStage stage(new engine::Stage(false));
    engine::Stage::setInstance(stage);
    host::createSoftCursor();
    // This reference keeps the actor alive past the host's release, so the checks on it stay
    // valid.
    engine::spMousePointerActor first(host::softCursor());
    ASSERT_TRUE(first);
    host::createSoftCursor();
    EXPECT_EQ(host::softCursor(), first.get());
    EXPECT_EQ(first->getParent(), stage.get());
    EXPECT_EQ(stage->getNumChildren(), 1);
    EXPECT_EQ(first->getPriority(), 31000);
    EXPECT_FALSE(first->getTouchEnabled());
    EXPECT_EQ(first->getName(), "soft cursor actor");
    // A new world's stage clean-up keeps the arrow; the next world adds it again.
    first->destroy();
    EXPECT_EQ(first->getParent(), nullptr);
    host::createSoftCursor();
    EXPECT_EQ(first->getParent(), stage.get());
    ASSERT_NE(first->getPointerSprite(), nullptr);
    EXPECT_EQ(first->getPointerSprite()->getParent(), first.get());
    host::releaseSoftCursor();
    EXPECT_EQ(host::softCursor(), nullptr);
    host::releaseSoftCursor();
    stage->removeChildren();
    engine::Stage::setInstance(nullptr);
}

}  // namespace
