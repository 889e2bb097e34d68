#pragma once
// The frame watch: a frame that has not returned within kFrameStallSeconds
// (a script's loop that never ends, a handler that waits on something that
// never comes) is said once, with the traceback of the main world's script
// where it stands, as soon as that script runs its next instruction; the
// operator's stop that then ends it says where it ends it too
// (base/script_stop.h, askWhere). A frame in which no script runs a further
// 2 s after that (the main thread inside one native call) is said once by
// the watch itself.
//
// The watch runs on a thread of its own, which only reads the clock and
// the marks below and sets the script's hook: the main thread's side of a
// frame is two atomic stores, and nothing it does ever waits for the watch.
struct lua_State;

namespace host {

constexpr unsigned kFrameStallSeconds = 3;
// What the warning line begins with.
constexpr const char* kFrameStallReason = "the frame has not returned for 3 s";

// Starts and ends the watch thread (once each, on the main thread).
void startFrameWatch();
void endFrameWatch();

// Main thread, around each frame of the main loop: lock-free.
void frameBegins();
void frameEnds();
// The main world whose scripts the frame runs (null: none); set as the
// world is made and at each frame's start. Main thread, lock-free.
void setFrameWorld(lua_State* world);

}  // namespace host
