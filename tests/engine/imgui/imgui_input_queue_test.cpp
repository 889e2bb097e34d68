// The input queue of the service screen on its own: events pushed as SDL
// hands them on, then frames taken until nothing is left, each frame told
// by what changed in it. Keys are written by their layout names, text in
// quotes, a button as b0 with its place, a motion as @x,y.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/imgui/imgui_input_queue.h"
#include "engine/imgui/imgui_keys.h"

namespace {

using engine::imgui::InputQueue;
using engine::imgui::keyCode;
using engine::imgui::keyIndex;
using engine::imgui::keyName;

int slot(const char* name) { return keyIndex(keyCode(name)); }

// A key event as the screen's input makes it: the key, then the modifier
// keys' slots by the modifiers it came with; at a time when given.
void key(InputQueue& queue, const char* name, bool down, bool ctrl = false, uint32_t milliseconds = 0) {
    InputQueue::KeyEvent event;
    event.milliseconds = milliseconds;
    event.add(slot(name), down, slot(name) == slot("Tab"), slot(name) == slot("Tab"));
    event.add(slot("ModCtrl"), ctrl, true);
    event.add(slot("ModShift"), false, true);
    event.add(slot("ModAlt"), false, true);
    event.add(slot("ModSuper"), false, true);
    queue.pushKeys(event);
}

// A key typed as a keyboard does: down, its text, up.
void type(InputQueue& queue, const char* name, const char* text) {
    key(queue, name, true);
    queue.pushText(text);
    key(queue, name, false);
}

void tap(InputQueue& queue, const char* name) {
    key(queue, name, true);
    key(queue, name, false);
}

void click(InputQueue& queue, float x, float y) {
    queue.pushMotion(x, y);
    queue.pushButton(0, true, x, y);
    queue.pushButton(0, false, x, y);
}

std::string place(float x, float y) { return std::to_string(int(x)) + "," + std::to_string(int(y)); }

// Every frame until the queue is empty, as "+Key -Key 'text' +b0@x,y @x,y"
// (the keys in layout order) joined by " | ".
std::string frames(InputQueue& queue) {
    std::string told;
    InputQueue::Frame before;
    for (int n = 0; n < 1000 && (n == 0 || queue.pending() > 0); ++n) {
        const InputQueue::Frame& frame = queue.takeFrame();
        std::string one;
        const auto add = [&one](const std::string& part) { one += (one.empty() ? "" : " ") + part; };
        for (int i = 0; i < InputQueue::kKeySlots; ++i)
            if (frame.keys[size_t(i)] != before.keys[size_t(i)])
                add((frame.keys[size_t(i)] ? "+" : "-") + std::string(keyName(engine::imgui::kFirstNamedKey + i)));
        if (!frame.text.empty())
            add("'" + frame.text + "'");
        bool buttonChanged = false;
        for (int b = 0; b < InputQueue::kButtons; ++b)
            if (frame.buttons[size_t(b)] != before.buttons[size_t(b)]) {
                add((frame.buttons[size_t(b)] ? "+b" : "-b") + std::to_string(b) + "@" + place(frame.x, frame.y));
                buttonChanged = true;
            }
        const bool moved = !before.pointerKnown || frame.x != before.x || frame.y != before.y;
        if (!buttonChanged && frame.pointerKnown && moved)
            add("@" + place(frame.x, frame.y));
        told += (told.empty() ? "" : " | ") + one;
        before = frame;
    }
    return told;
}

TEST(ImGuiInputQueue, EachFrameTakesWhatTheLibraryAppliesInTheOrderItCame) {
    const struct {
        const char* how;
        void (*events)(InputQueue&);
        const char* frames;
    } cases[] = {
        {"keys typed with their text, Backspace and Return, all between two frames",
         [](InputQueue& q) {
             type(q, "1", "1");
             type(q, "2", "2");
             tap(q, "Backspace");
             type(q, "3", "3");
             tap(q, "Enter");
         },
         // text waits after a press; a press may follow text (the library
         // types the frame's text first); each key changes once a frame
         "+1 | -1 +2 '1' | +Backspace -2 '2' | -Backspace +3 | +Enter -3 '3' | -Enter"},
        {"text alone", [](InputQueue& q) { q.pushText("12"); q.pushText("3"); }, "'123'"},
        {"three Backspace taps", [](InputQueue& q) { tap(q, "Backspace"); tap(q, "Backspace"); tap(q, "Backspace"); },
         "+Backspace | -Backspace | +Backspace | -Backspace | +Backspace | -Backspace"},
        {"a key held with the repeats SDL sends, then let go",
         [](InputQueue& q) {
             for (int i = 0; i < 4; ++i)
                 key(q, "Backspace", true);
             key(q, "Backspace", false);
         },
         "+Backspace | -Backspace"},
        {"Ctrl+A with its modifier",
         [](InputQueue& q) {
             key(q, "LeftCtrl", true, true);
             key(q, "A", true, true);
             key(q, "A", false, true);
             key(q, "LeftCtrl", false, false);
         },
         "+LeftCtrl +A +ModCtrl | -LeftCtrl -A -ModCtrl"},
        {"text, then Ctrl pressed: the modifiers of the text's frame stay",
         [](InputQueue& q) {
             q.pushText("a");
             key(q, "LeftCtrl", true, true);
         },
         "'a' | +LeftCtrl +ModCtrl"},
        {"text, then Tab", [](InputQueue& q) { q.pushText("a"); tap(q, "Tab"); }, "'a' | +Tab | -Tab"},
        {"a click, then text", [](InputQueue& q) { click(q, 10, 20); q.pushText("x"); },
         "+b0@10,20 | -b0@10,20 | 'x'"},
        {"text, then a click", [](InputQueue& q) { q.pushText("x"); click(q, 10, 20); },
         "'x' @10,20 | +b0@10,20 | -b0@10,20"},
        {"a press, a drag and the release: the motions wait for the press's frame to pass",
         [](InputQueue& q) {
             q.pushButton(0, true, 10, 20);
             q.pushMotion(30, 40);
             q.pushMotion(50, 60);
             q.pushButton(0, false, 50, 60);
         },
         "+b0@10,20 | -b0@50,60"},
        {"two clicks at two places", [](InputQueue& q) { click(q, 10, 20); click(q, 30, 40); },
         "+b0@10,20 | -b0@10,20 | +b0@30,40 | -b0@30,40"},
    };
    for (const auto& c : cases) {
        InputQueue queue;
        c.events(queue);
        EXPECT_EQ(frames(queue), c.frames) << c.how;
    }
}

// Every frame until the queue is empty, as the keys seen down only because
// their release waits, each with the milliseconds it was really down
// ("1:250 2:90"), joined by " | ".
std::string waitingReleases(InputQueue& queue) {
    std::string told;
    for (int n = 0; n < 1000 && (n == 0 || queue.pending() > 0); ++n) {
        const InputQueue::Frame& frame = queue.takeFrame();
        std::string one;
        for (int i = 0; i < InputQueue::kKeySlots; ++i)
            if (frame.releaseWaits[size_t(i)])
                one += (one.empty() ? "" : " ") + std::string(keyName(engine::imgui::kFirstNamedKey + i)) + ":" +
                       std::to_string(frame.millisecondsDown[size_t(i)]);
        told += (told.empty() ? "" : " | ") + one;
    }
    return told;
}

TEST(ImGuiInputQueue, AKeySeenDownOnlyWhileItsReleaseWaitsIsToldWithHowLongItWasDown) {
    const struct {
        const char* how;
        void (*events)(InputQueue&);
        const char* frames;
    } cases[] = {
        {"keys rolled: each let go after the next one's press and text",
         [](InputQueue& q) {
             key(q, "1", true, false, 1000);
             q.pushText("1");
             key(q, "2", true, false, 1120);
             q.pushText("2");
             key(q, "1", false, false, 1250);
             key(q, "2", false, false, 1300);
         },
         // +1 | '1' +2 | '2' -1 -2: 1 is seen down in two frames after its
         // release came, 2 in one
         "1:250 | 1:250 2:180 | "},
        {"a key held, SDL repeating its down event, and let go",
         [](InputQueue& q) {
             key(q, "Backspace", true, false, 0);
             key(q, "Backspace", true, false, 500);
             key(q, "Backspace", false, false, 600);
         },
         "Backspace:600 | "},
        {"a release that comes after a frame took its press, behind the next key's press and text",
         [](InputQueue& q) {
             key(q, "A", true, false, 0);
             q.takeFrame();
             key(q, "B", true, false, 200);
             q.pushText("b");
             key(q, "A", false, false, 300);
         },
         "A:300 | "},
        {"a press, a release and a press of the same key",
         [](InputQueue& q) {
             key(q, "A", true, false, 10);
             key(q, "A", false, false, 30);
             key(q, "A", true, false, 50);
         },
         "A:20 |  | "},
        {"the clock wrapping between the press and the release",
         [](InputQueue& q) {
             key(q, "A", true, false, 0xffffff00u);
             key(q, "A", false, false, 0x100u);
         },
         "A:512 | "},
    };
    for (const auto& c : cases) {
        InputQueue queue;
        c.events(queue);
        EXPECT_EQ(waitingReleases(queue), c.frames) << c.how;
    }
}

TEST(ImGuiInputQueue, AFullQueueRefusesPressesAndTextButTakesReleases) {
    InputQueue queue;
    key(queue, "Backspace", true);
    queue.pushButton(0, true, 1, 1);
    while (queue.pending() < InputQueue::kEntriesKept)
        tap(queue, "A");
    EXPECT_FALSE(queue.pushText("x"));
    InputQueue::KeyEvent press;
    press.add(slot("Delete"), true);
    EXPECT_FALSE(queue.pushKeys(press));
    EXPECT_FALSE(queue.pushButton(1, true, 1, 1));
    key(queue, "Backspace", false);
    EXPECT_TRUE(queue.pushButton(0, false, 1, 1));
    InputQueue::Frame last;
    while (queue.pending() > 0)
        last = queue.takeFrame();
    for (int i = 0; i < InputQueue::kKeySlots; ++i)
        EXPECT_FALSE(last.keys[size_t(i)]) << keyName(engine::imgui::kFirstNamedKey + i) << " left down";
    EXPECT_FALSE(last.buttons[0]);
    EXPECT_FALSE(last.buttons[1]);
}

TEST(ImGuiInputQueue, AResetDropsWhatIsPendingAndLetsEverythingGo) {
    InputQueue queue;
    key(queue, "Backspace", true);
    queue.pushButton(0, true, 1, 1);
    queue.takeFrame();
    tap(queue, "A");
    queue.pushText("x");
    queue.reset(true, 7, 8);
    const InputQueue::Frame& frame = queue.takeFrame();
    EXPECT_EQ(queue.pending(), 0u);
    EXPECT_FALSE(frame.keys[size_t(slot("Backspace"))]);
    EXPECT_FALSE(frame.keys[size_t(slot("A"))]);
    EXPECT_FALSE(frame.buttons[0]);
    EXPECT_TRUE(frame.text.empty());
    EXPECT_EQ(place(frame.x, frame.y), "7,8");
    // A key down before the reset is pressed anew by its next down event.
    key(queue, "Backspace", true);
    EXPECT_TRUE(queue.takeFrame().keys[size_t(slot("Backspace"))]);
}

TEST(ImGuiInputQueue, TextAndPressesWaitWhileTheFocusMovesButNotForEver) {
    // After Tab's press in a frame, nothing typed goes in that frame; while
    // the caller tells the focus moves, text and presses wait and releases go.
    using Focus = InputQueue::Focus;
    InputQueue queue;
    key(queue, "Tab", true);
    type(queue, "3", "3");
    key(queue, "Tab", false);
    EXPECT_TRUE(queue.takeFrame().keys[size_t(slot("Tab"))]);
    EXPECT_FALSE(queue.lastFrame().keys[size_t(slot("3"))]);
    EXPECT_FALSE(queue.takeFrame(Focus::moving).keys[size_t(slot("3"))]);
    EXPECT_TRUE(queue.takeFrame(Focus::settled).keys[size_t(slot("3"))]);
    EXPECT_EQ(queue.takeFrame().text, "3");

    // A focus that keeps moving holds the typing kFocusFramesHeld frames,
    // then lets it go.
    type(queue, "4", "4");
    for (int i = 0; i < InputQueue::kFocusFramesHeld; ++i)
        EXPECT_FALSE(queue.takeFrame(Focus::moving).keys[size_t(slot("4"))]) << i;
    EXPECT_TRUE(queue.takeFrame(Focus::moving).keys[size_t(slot("4"))]);
    EXPECT_EQ(queue.takeFrame(Focus::moving).text, "4");
}

}  // namespace
