// A module with thread-local storage of its own, loaded at run time, so that
// each thread's block of it is allocated on the thread's first touch (no
// room in the static block is kept for it). 32 bytes: the block is an
// allocator block of that size.
extern "C" {

thread_local void* vek_tls_block[4];

void vek_tls_block_hold(void* pointer) { vek_tls_block[0] = pointer; }

void* vek_tls_block_address() { return vek_tls_block; }
}
