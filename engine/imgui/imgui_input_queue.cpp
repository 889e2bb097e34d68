/*
 * Each push is checked against _latest, the state once everything queued is taken, and joins or
 * follows the last entry of a deque. takeFrame then moves entries from the front into _shown for
 * as long as fits allows, given what the frame took before. Both states are written through
 * record, and the gap between them is what still waits. Entries carry a running number, by which a
 * release finds its press whether that press is still queued or already taken.
 */
#include "engine/imgui/imgui_input_queue.h"

#include <utility>

namespace engine::imgui {
namespace {

bool validSlot(int slot) { return slot >= 0 && slot < InputQueue::kKeySlots; }

// Text merged into one entry, in bytes: longer runs take entries of their own,
// which the bound of the queue counts.
constexpr size_t kTextMerged = 1024;

}  // namespace

// Compares with _latest and not _shown, so a tap between two frames keeps its release: the press
// still waits, but _latest already has the key down. An event that changes nothing returns true,
// since nothing was dropped.
bool InputQueue::pushKeys(const KeyEvent& event) {
    // Only what changes is kept: a held key's repeated down event is none.
    Entry entry;
    entry.kind = Kind::keys;
    entry.keys.milliseconds = event.milliseconds;
    for (int i = 0; i < event.count; ++i) {
        const KeyChange& change = event.changes[size_t(i)];
        if (validSlot(change.slot) && _latest.keys[size_t(change.slot)] != change.down)
            entry.keys.add(change.slot, change.down, change.readBeforeText, change.movesFocus);
    }
    return entry.keys.count == 0 || push(std::move(entry));
}

bool InputQueue::pushText(const std::string& utf8) {
    if (utf8.empty())
        return true;
    Entry entry;
    entry.kind = Kind::text;
    entry.text = utf8;
    return push(std::move(entry));
}

bool InputQueue::pushButton(int button, bool down, float x, float y) {
    // A button out of range or already in this state still tells where the pointer is, so it goes
    // in as a motion.
    if (button < 0 || button >= kButtons || _latest.buttons[size_t(button)] == down)
        return pushMotion(x, y);
    Entry entry;
    entry.kind = Kind::button;
    entry.button = button;
    entry.down = down;
    entry.x = x;
    entry.y = y;
    return push(std::move(entry));
}

bool InputQueue::pushMotion(float x, float y) {
    Entry entry;
    entry.kind = Kind::motion;
    entry.x = x;
    entry.y = y;
    return push(std::move(entry));
}

bool InputQueue::push(Entry entry) {
    // Text after text and a motion after a motion would go in the same
    // frame anyway: they share an entry.
    if (!_entries.empty() && _entries.back().kind == entry.kind) {
        Entry& last = _entries.back();
        // The size is tested before the append, so an entry can pass the limit by one string: 1000
        // bytes and 40 more make 1040, and the next text starts a new entry.
        if (entry.kind == Kind::text && last.text.size() < kTextMerged) {
            last.text += entry.text;
            return true;
        }
        // Only the newest place is kept. This path does not reach record, so _latest is brought up
        // to date here.
        if (entry.kind == Kind::motion) {
            last.x = _latest.x = entry.x;
            last.y = _latest.y = entry.y;
            return true;
        }
    }
    // A full queue still takes releases (at most one for each key or
    // button down), so that nothing it let down stays held.
    bool presses = entry.kind == Kind::text || entry.kind == Kind::motion || (entry.kind == Kind::button && entry.down);
    if (entry.kind == Kind::keys)
        for (int i = 0; i < entry.keys.count; ++i)
            presses = presses || entry.keys.changes[size_t(i)].down;
    if (_entries.size() >= kEntriesKept && presses)
        return false;
    // Must come before the entry is moved from; noteTimes must come after the append, because it
    // counts the new entry.
    record(_latest, entry);
    _entries.push_back(std::move(entry));
    if (_entries.back().kind == Kind::keys)
        noteTimes(_entries.back());
    return true;
}

void InputQueue::noteTimes(const Entry& entry) {
    // With 10 entries taken and 3 in the queue, the newest is number 12, found at place 12 - 10 =
    // 2.
    const uint64_t number = _taken + _entries.size() - 1;
    for (int i = 0; i < entry.keys.count; ++i) {
        const size_t slot = size_t(entry.keys.changes[size_t(i)].slot);
        if (entry.keys.changes[size_t(i)].down) {
            _pressEntry[slot] = number;
            // Unsigned 32-bit subtraction keeps the duration right when the clock wraps: a press
            // at 4294967290 and a release at 10 give 16 ms.
            _pressedAt[slot] = entry.keys.milliseconds;
            continue;
        }
        // A release goes to its press: in the queue still, or taken.
        const uint32_t down = entry.keys.milliseconds - _pressedAt[slot];
        if (_pressEntry[slot] >= _taken) {
            Entry& press = _entries[size_t(_pressEntry[slot] - _taken)];
            for (int j = 0; j < press.keys.count; ++j)
                if (size_t(press.keys.changes[size_t(j)].slot) == slot) {
                    // The press has not been shown yet, so the note travels with its entry until
                    // apply copies it out.
                    press.releaseCame[size_t(j)] = true;
                    press.millisecondsDown[size_t(j)] = down;
                }
        } else {
            // The press was taken in an earlier frame; the next takeFrame passes this on to the
            // caller.
            _releaseCame[slot] = true;
            _millisecondsDown[slot] = down;
        }
    }
}

bool InputQueue::fits(const Entry& entry, const Taken& taken) const {
    switch (entry.kind) {
        case Kind::keys:
            // An entry goes whole or not at all. With A down, A up, B down queued, the first frame
            // takes A down and stops at A up, as that slot changed already; the second takes A up
            // and B down together.
            for (int i = 0; i < entry.keys.count; ++i) {
                const KeyChange& change = entry.keys.changes[size_t(i)];
                if (taken.keys[size_t(change.slot)] || (change.readBeforeText && taken.text) ||
                    (change.down && taken.focusMoves))
                    return false;
            }
            return true;
        case Kind::text:
            return !taken.keyPressed && !taken.buttonChanged && !taken.focusMoves;
        case Kind::button:
            return !taken.buttons[size_t(entry.button)] && !taken.text;
        case Kind::motion:
            return !taken.buttonChanged;
    }
    return false;
}

void InputQueue::record(Frame& state, const Entry& entry) {
    switch (entry.kind) {
        case Kind::keys:
            for (int i = 0; i < entry.keys.count; ++i)
                state.keys[size_t(entry.keys.changes[size_t(i)].slot)] = entry.keys.changes[size_t(i)].down;
            break;
        case Kind::button:
            state.buttons[size_t(entry.button)] = entry.down;
            // A button change also moves the pointer, so the click is seen where it was made.
            [[fallthrough]];
        case Kind::motion:
            state.pointerKnown = true;
            state.x = entry.x;
            state.y = entry.y;
            break;
        case Kind::text:
            break;
    }
}

void InputQueue::apply(const Entry& entry, Taken& taken) {
    record(_shown, entry);
    switch (entry.kind) {
        case Kind::keys:
            for (int i = 0; i < entry.keys.count; ++i) {
                const KeyChange& change = entry.keys.changes[size_t(i)];
                taken.keys[size_t(change.slot)] = true;
                taken.keyPressed = taken.keyPressed || change.down;
                taken.focusMoves = taken.focusMoves || (change.down && change.movesFocus);
                // A press brings along whether its release is already queued; a release clears the
                // mark, as the key is now shown up.
                _releaseCame[size_t(change.slot)] = change.down && entry.releaseCame[size_t(i)];
                if (change.down)
                    _millisecondsDown[size_t(change.slot)] = entry.millisecondsDown[size_t(i)];
            }
            break;
        case Kind::text:
            _shown.text += entry.text;
            taken.text = true;
            break;
        case Kind::button:
            taken.buttons[size_t(entry.button)] = true;
            taken.buttonChanged = true;
            break;
        case Kind::motion:
            break;
    }
}

const InputQueue::Frame& InputQueue::takeFrame(Focus focus) {
    // Only the text belongs to a single frame; keys, buttons and pointer carry over from the frame
    // before.
    _shown.text.clear();
    Taken taken;
    _focusMovingFrames = focus == Focus::moving ? _focusMovingFrames + 1 : 0;
    // The first three moving frames in a row hold back text and presses, the fourth no longer
    // does; one settled frame starts the count again.
    taken.focusMoves = _focusMovingFrames > 0 && _focusMovingFrames <= kFocusFramesHeld;
    while (!_entries.empty() && fits(_entries.front(), taken)) {
        apply(_entries.front(), taken);
        _entries.pop_front();
        ++_taken;
    }
    // Copied after the loop, so that it covers both the presses just taken and releases queued
    // since the last frame.
    _shown.releaseWaits = _releaseCame;
    _shown.millisecondsDown = _millisecondsDown;
    return _shown;
}

void InputQueue::reset(bool pointerKnown, float x, float y) {
    // Dropped entries count as taken, so numbers are not used twice and an old press number never
    // points into the new queue.
    _taken += _entries.size();
    _entries.clear();
    _releaseCame.fill(false);
    _focusMovingFrames = 0;
    _shown = Frame{};
    _shown.pointerKnown = pointerKnown;
    _shown.x = x;
    _shown.y = y;
    // With every key up in _latest, the release of a key held across the reset changes nothing and
    // is ignored, while another down event for it counts as a new press.
    _latest = _shown;
}

}  // namespace engine::imgui
