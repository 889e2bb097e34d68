#include "engine/imgui/imgui_memory_return.h"

#include <malloc.h>

#include "engine/core/address_sanitizer.h"

#if VEK_ADDRESS_SANITIZER
// The sanitizer run-time's own, declared here since not every compiler ships
// its header (sanitizer/allocator_interface.h).
extern "C" void __sanitizer_purge_allocator();
#endif

namespace engine::imgui {

void returnFreedMemory() {
#if VEK_ADDRESS_SANITIZER
    __sanitizer_purge_allocator();
#else
    malloc_trim(0);
#endif
}

}  // namespace engine::imgui
