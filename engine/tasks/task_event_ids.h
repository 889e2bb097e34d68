#pragma once
// Event types of tasks and the tags of the messages that hand task steps to
// the main thread. Each is the byte 0x0A followed by three letters, read as a
// little-endian 32-bit value (as every engine event id is).
#include "engine/scene/event_ids.h"

namespace engine::tasks {

// Events dispatched by tasks. Completion shares its value with the tweens' done event.
constexpr int COMPLETE = makeEventId(0x0A, 'C', 'M', 'P');  // 0x504D430A
constexpr int ERROR = makeEventId(0x0A, 'A', 'T', 'E');     // 0x4554410A
constexpr int PROGRESS = makeEventId(0x0A, 'A', 'T', 'P');  // 0x5054410A

// Steps handed from another thread to the main thread.
constexpr int MSG_RUN = makeEventId(0x0A, 'r', 'u', 'n');       // 0x6E75720A
constexpr int MSG_STOP = makeEventId(0x0A, 's', 't', 'p');      // 0x7074730A
constexpr int MSG_COMPLETE = makeEventId(0x0A, 's', 'c', 'm');  // 0x6D63730A
constexpr int MSG_FAIL = makeEventId(0x0A, 's', 'e', 'r');      // 0x7265730A
constexpr int MSG_PROGRESS = makeEventId(0x0A, 's', 'c', 's');  // 0x7363730A

}  // namespace engine::tasks
