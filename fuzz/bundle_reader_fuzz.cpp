// The compiled-bundle reader on arbitrary bytes: it must never fail, never
// read outside the bytes, and stop at their end whatever counts they announce.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "bundle/compiled_bundle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bundle::CompiledScripts bundle;
    bundle.read(std::span<const uint8_t>(data, size));
    // Every item read is whole enough for the loader to use.
    for (const auto& [key, item] : bundle.items) {
        if (item->markBlock < 0 || item->markBlock > 2)
            __builtin_trap();
        for (const std::string& name : item->names)
            (void)name.size();
    }
    return 0;
}
