// A test program whose one case leaves, for the leak check at exit, a block
// of dynamic thread-local storage that begins 16 bytes into a page and holds
// the only pointer to a live allocation. Run by leak_check_test.cpp with the
// allocator's quarantine off, so that a block given back is the next one
// handed out at its size.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

TEST(TlsBlockAtExit, TheBlockBeginsSixteenBytesIntoAPageAndHoldsALiveAllocation) {
    void* module = dlopen(VEK_TLS_BLOCK_MODULE, RTLD_NOW);
    ASSERT_NE(module, nullptr) << dlerror();
    const auto hold = reinterpret_cast<void (*)(void*)>(dlsym(module, "vek_tls_block_hold"));
    const auto address = reinterpret_cast<void* (*)()>(dlsym(module, "vek_tls_block_address"));
    ASSERT_TRUE(hold && address);

    // Blocks of the storage's size until one begins 16 bytes into a page.
    std::vector<void*> kept;
    kept.reserve(8192);
    void* found = nullptr;
    while (!found && kept.size() < kept.capacity()) {
        void* block = std::malloc(32);
        if ((reinterpret_cast<std::uintptr_t>(block) & 4095) == 16)
            found = block;
        else
            kept.push_back(block);
    }
    ASSERT_NE(found, nullptr);
    void* live = std::malloc(100);
    std::free(found);
    // The first touch on this thread: the C library allocates the block.
    hold(live);
    EXPECT_EQ(address(), found);
    for (void* block : kept)
        std::free(block);
    // `live` stays allocated, and the block, the module loaded, holds it.
}
