#include "engine/imgui/imgui_memory_return.h"

#include <malloc.h>

#include "engine/core/address_sanitizer.h"

#if VEK_ADDRESS_SANITIZER
#include <sanitizer/allocator_interface.h>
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
