#pragma once
// Hands the memory a destroyed context freed back to the system. The
// library's blocks come from the C allocator, which keeps freed memory for
// later requests instead of returning it: a service screen's draw lists
// grow to tens of megabytes, and after a world restart the next world's
// blocks, made in other sizes and orders among the script world's own,
// leave most of those freed pages unused but resident (the terminal grew by
// some 80 MB a world, up to a gigabyte with thousands of windows). Called
// once a context is destroyed (when its world goes), it returns the free
// pages of every heap: glibc's through malloc_trim, and under
// AddressSanitizer those its quarantine holds for the blocks freed before.
namespace engine::imgui {

void returnFreedMemory();

}  // namespace engine::imgui
