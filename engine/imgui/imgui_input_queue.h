#pragma once
// The service screen's keys, typed text and pointer buttons and motions in
// the order they came, handed to the library a frame at a time: each frame
// gets, from the front of the queue, only as much as the library applies in
// the order it came, and the rest waits for the frames after. The library
// sees one state of each key and button per frame, takes a frame's text
// before it acts on the frame's keys, and reads the modifiers (and Tab) of
// the frame before its text; so an entry waits for the next frame when
//
// - it changes a key or a button that changed in this frame already (a tap
//   is down in one frame and up in the next; each press is seen);
// - it is text, and a key was pressed or a button changed in this frame
//   (text typed after Backspace is not erased by it; text typed after a
//   click goes where the click put the caret);
// - it changes a key read before the frame's text (a modifier: Ctrl held
//   drops the text; Tab, which a field that takes tabs would type before
//   it) or a button, and text came in this frame (text typed before a click
//   goes to the field it was typed into);
// - it is a motion, and a button changed in this frame (a press and its
//   release are seen where they were made);
// - it is text or a key press, and a key that moves the keyboard focus (Tab)
//   was pressed in this frame, or the caller tells that the library moves
//   the focus in this frame (asked for in the frame before, by Tab or by a
//   script): the field left lets go of the keyboard in that frame and the
//   field reached takes text only from the frame after it became active,
//   so what is typed after Tab waits for the field Tab goes to. The caller
//   is believed for kFocusFramesHeld frames in a row at most: past them
//   the text goes on as it would, so that nothing waits for ever.
//
// A key can so be seen held for frames after its release came; the frame
// tells which keys are held so, and for how long each was really down (from
// the times of its events), so that the caller keeps the library from
// taking the wait for holding.
//
// Key repeats that change nothing take no room, and text after text or a
// motion after a motion joins the entry before. The first entry of a frame
// always goes but while the focus moves, so the queue never stalls. Past kEntriesKept entries (a
// device that floods the screen) it refuses presses, text and motions but
// still takes releases, so that nothing it let down stays held. No library
// calls: the caller writes the frame into the library's IO.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace engine::imgui {

class InputQueue {
public:
    static constexpr int kKeySlots = 512;
    static constexpr int kButtons = 5;
    static constexpr size_t kEntriesKept = 4096;

    // One key slot going down or up. `readBeforeText` marks a key whose
    // state the library reads before the frame's text (see above).
    // `movesFocus` marks a key whose press moves the keyboard focus.
    struct KeyChange {
        int slot = -1;
        bool down = false;
        bool readBeforeText = false;
        bool movesFocus = false;
    };
    // The key slots of one key event (the key and the modifiers it came
    // with, each slot at most once), applied together. Slots out of range
    // are ignored. `milliseconds` is when it happened, on a clock that may
    // wrap (SDL's event time).
    static constexpr int kChangesPerEvent = 5;
    struct KeyEvent {
        std::array<KeyChange, kChangesPerEvent> changes{};
        int count = 0;
        uint32_t milliseconds = 0;
        void add(int slot, bool down, bool readBeforeText = false, bool movesFocus = false) {
            if (count < kChangesPerEvent)
                changes[size_t(count++)] = KeyChange{slot, down, readBeforeText, movesFocus};
        }
    };

    // What the library is to see in a frame.
    struct Frame {
        std::array<bool, kKeySlots> keys{};
        std::array<bool, kButtons> buttons{};
        bool pointerKnown = false;
        float x = 0;
        float y = 0;
        std::string text;  // UTF-8 typed in this frame
        // A key down whose release came already and waits in the queue,
        // and how long the key was down: from the press the frame shows
        // to that release.
        std::array<bool, kKeySlots> releaseWaits{};
        std::array<uint32_t, kKeySlots> millisecondsDown{};
    };

    // Each false when the queue is full and the input is dropped.
    bool pushKeys(const KeyEvent& event);
    bool pushText(const std::string& utf8);
    bool pushButton(int button, bool down, float x, float y);
    bool pushMotion(float x, float y);

    // Whether the library moves the keyboard focus in the coming frame.
    enum class Focus { settled, moving };
    static constexpr int kFocusFramesHeld = 3;
    // The next frame's input, taken from the queue.
    const Frame& takeFrame(Focus focus = Focus::settled);
    // What the last takeFrame took.
    const Frame& lastFrame() const { return _shown; }

    // Nothing pending, nothing down, the pointer where given (or unknown).
    void reset(bool pointerKnown, float x, float y);

    size_t pending() const { return _entries.size(); }

private:
    enum class Kind { keys, text, button, motion };
    struct Entry {
        Kind kind = Kind::keys;
        KeyEvent keys;     // keys: only the slots it changes
        // keys: for each press, whether its release came already, and how
        // long after the press
        std::array<bool, kChangesPerEvent> releaseCame{};
        std::array<uint32_t, kChangesPerEvent> millisecondsDown{};
        std::string text;  // text
        int button = -1;   // button
        bool down = false;
        float x = 0;       // button, motion
        float y = 0;
    };
    // What this frame took so far, for the rules above.
    struct Taken {
        std::array<bool, kKeySlots> keys{};
        std::array<bool, kButtons> buttons{};
        bool keyPressed = false;
        bool buttonChanged = false;
        bool text = false;
        bool focusMoves = false;  // text and key presses wait
    };
    // The entry's keys, button and pointer written into the state (not its text).
    static void record(Frame& state, const Entry& entry);
    bool fits(const Entry& entry, const Taken& taken) const;
    void apply(const Entry& entry, Taken& taken);
    bool push(Entry entry);
    // Notes the times of a key entry just queued.
    void noteTimes(const Entry& entry);

    std::deque<Entry> _entries;
    // The number of entries ever taken from the queue: an entry's number
    // less this is its place in it.
    uint64_t _taken = 0;
    // Each key's last press queued: its entry's number and its time.
    std::array<uint64_t, kKeySlots> _pressEntry{};
    std::array<uint32_t, kKeySlots> _pressedAt{};
    // Of each key's press that is taken: whether its release came, and
    // how long after the press.
    std::array<bool, kKeySlots> _releaseCame{};
    std::array<uint32_t, kKeySlots> _millisecondsDown{};
    Frame _shown;   // what the last frame took
    Frame _latest;  // what it will be once every entry is taken
    // The frames in a row that the caller told the focus moves in.
    int _focusMovingFrames = 0;
};

}  // namespace engine::imgui
