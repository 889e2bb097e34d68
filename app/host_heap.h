#pragma once
// How the C library's heap treats the blocks a script world frees.

namespace host {

// Keeps freed heap memory for reuse instead of giving it back to the system
// at once: a script's large tables (a sieve's array of a million entries,
// grown by doubling and dropped every round) would otherwise be unmapped at
// each free and faulted in page by page at the next growth. Call once at the
// start, before other threads run.
void keepFreedHeap();

}  // namespace host
