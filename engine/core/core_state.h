#pragma once
// The few process-wide values of the engine core that every layer reads: the
// main thread and its message queue, the drawable size of the window and the
// frame's clear colour. The engine core (engine/platform) sets them at
// start-up and on every frame; the scene, materials and resources only read
// them, which keeps those layers free of the window and SDL video.

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/core/thread_message_queue.h"

namespace engine::core {

// The main thread's queue, drained once per frame by the engine's update.
ThreadMessageQueue& getMainThreadQueue();

// Records the calling thread as the main (GL) thread.
void markMainThread();
// True on the thread recorded by markMainThread (false before it was called).
bool isMainThread();

// Drawable width and height of the main window in pixels.
VectorT2<int> getDrawableSize();
void setDrawableSize(int width, int height);

// The colour each frame is cleared with.
Color getClearColor();
void setClearColor(const Color& color);

}  // namespace engine::core
