#pragma once
// Worker threads of the loader call the file layer, which goes through SDL;
// SDL keeps per-thread state (its error text) that it frees by itself only
// for threads it created. Each of our worker threads hands it back on exit.

namespace bundle {

void releaseWorkerThreadState();

}  // namespace bundle
