#pragma once
// The one table of event ids used by the scene graph, the tweens, the sliding
// container, the progress bar, the sound instances and the stage.
//
// An id is a 32-bit value whose four bytes, lowest first, spell a tag: system
// events start with the byte 0x0A followed by three letters; indexed scene
// events have an index 0x0B..0x12 in the lowest byte, two letters and a zero
// top byte; sound instance events are four letters. The bytes only explain how
// the values were chosen: everywhere else the ids are plain integers.
#include <cstdint>

namespace engine {

// Builds an id from its four bytes, lowest first.
constexpr int makeEventId(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return static_cast<int>(uint32_t(b0) | (uint32_t(b1) << 8) | (uint32_t(b2) << 16) | (uint32_t(b3) << 24));
}

namespace event_ids {

// Pointer input, derived into touch events on actors.
constexpr int CLICK = makeEventId(0x0B, 'T', 'O', 0);
constexpr int OVER = makeEventId(0x0C, 'T', 'O', 0);
constexpr int OUT = makeEventId(0x0D, 'T', 'O', 0);
constexpr int MOVE = makeEventId(0x0E, 'T', 'O', 0);
constexpr int TOUCH_DOWN = makeEventId(0x0F, 'T', 'O', 0);
constexpr int TOUCH_UP = makeEventId(0x10, 'T', 'O', 0);
constexpr int WHEEL_UP = makeEventId(0x11, 'T', 'O', 0);
constexpr int WHEEL_DOWN = makeEventId(0x12, 'T', 'O', 0);

// Actor property changes.
constexpr int ACTOR_POSITION_CHANGED = makeEventId(0x0B, 'G', 'O', 0);
constexpr int ACTOR_SIZE_CHANGED = makeEventId(0x0C, 'G', 'O', 0);
constexpr int ACTOR_SCALE_CHANGED = makeEventId(0x0D, 'G', 'O', 0);
constexpr int ACTOR_ROTATION_CHANGED = makeEventId(0x0E, 'G', 'O', 0);
constexpr int ACTOR_PARENT_CHANGED = makeEventId(0x0F, 'G', 'O', 0);
constexpr int ACTOR_ANCHOR_CHANGED = makeEventId(0x10, 'G', 'O', 0);
constexpr int ACTOR_PRIORITY_CHANGED = makeEventId(0x11, 'G', 'O', 0);
constexpr int ACTOR_ALPHA_CHANGED = makeEventId(0x12, 'G', 'O', 0);

// Tweens and tween queues.
constexpr int TWEEN_DONE = makeEventId(0x0A, 'C', 'M', 'P');
constexpr int TWEEN_LOOP = makeEventId(0x0A, 'T', 'E', 'L');
constexpr int TWEEN_UPDATE = makeEventId(0x0A, 'T', 'E', 'U');
constexpr int TWEEN_QUEUE_BEGIN = makeEventId(0x0A, 'T', 'L', 'B');
constexpr int TWEEN_QUEUE_END = makeEventId(0x0A, 'T', 'L', 'E');

// Sliding container inertia.
constexpr int SLIDING_BEGIN = makeEventId(0x0A, 'S', 'B', 'G');
constexpr int SLIDING_STEP = makeEventId(0x0A, 'S', 'S', 'L');
constexpr int SLIDING_END = makeEventId(0x0A, 'S', 'E', 'N');

// Progress bar.
constexpr int PROGRESS_CHANGED = makeEventId(0x0A, 'P', 'C', 'h');

// Stage: the drawing context is lost (deactivate) or back (activate).
constexpr int STAGE_DEACTIVATE = makeEventId(0x0A, 'S', 'D', 'c');
constexpr int STAGE_ACTIVATE = makeEventId(0x0A, 'S', 'A', 'c');

// Sound instances.
constexpr int SOUND_DONE = makeEventId('S', 'I', 'D', 'N');
constexpr int SOUND_ABOUT_DONE = makeEventId('S', 'I', 'A', 'D');

// Keyboard, dispatched on the stage.
constexpr int KEY_DOWN = makeEventId(0x0A, 'K', 'E', 'D');
constexpr int KEY_UP = makeEventId(0x0A, 'K', 'E', 'U');

}  // namespace event_ids
}  // namespace engine
