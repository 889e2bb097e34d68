// Reads arbitrary bytes as a skeleton atlas: any line layout, numbers and
// names must give pages and regions or a refusal, never a read outside the
// input, and every page handed to the loader must come back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "spine/atlas.h"
#include "spine/spine_types.h"

namespace {

class CountingLoader : public spine::TextureLoader {
public:
    void load(spine::AtlasPage& page, const std::string&) override {
        ++loaded;
        page.setRendererObject(this);
    }
    void unload(void*) override { ++unloaded; }
    int loaded = 0, unloaded = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CountingLoader loader;
    try {
        spine::Atlas atlas(std::string_view(reinterpret_cast<const char*>(data), size), "f/", &loader);
        for (const auto& region : atlas.getRegions())
            if (!region->page || atlas.findRegion(region->name) == nullptr)
                __builtin_trap();
    } catch (const spine::ReadError&) {
    }
    if (loader.loaded != loader.unloaded)
        __builtin_trap();
    return 0;
}
