#pragma once
// Work that the start hands to a short-lived thread of its own while the
// main thread waits in the GL driver's load (tens of milliseconds of
// relocating and mapping its libraries, in which the main thread does
// nothing else): what the first frame would otherwise pay for on the main
// thread, page by page.

namespace host {

// Maps in the program's own code and read-only data, and faults in a block
// of heap that the main thread's next allocations (the script world's, the
// renderer's) then reuse, on a detached thread that ends by itself. Call on
// the main thread, once, right before the window and its GL context are
// made. Nothing waits for the thread: a start that outruns it faults the
// remaining pages itself, as it did before.
void warmStartWhileDriverLoads();

}  // namespace host
