// Reads arbitrary bytes as a resource description and, after a NUL byte,
// as its prebuilt meta description: atlases packed at load time, prebuilt
// atlases with their frame records and hit-test block, Starling atlases
// and buffers must all come out without reading outside what they were
// given, whatever sizes, counts and offsets the files announce.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/res/load_context.h"
#include "engine/res/res_anim.h"
#include "engine/res/resources.h"
#include "res_fuzz_files.h"

namespace {

// Every frame's mask view must lie inside bytes its atlas owns; reading
// every cell lets the address checker see any that does not.
void touchFrames(engine::Resources& resources) {
    for (const auto& entry : resources.getNameMap()) {
        auto* anim = dynamic_cast<engine::ResAnim*>(entry.second.get());
        if (!anim)
            continue;
        for (int i = 0; i < anim->getFramesCount(); ++i) {
            const engine::HitTestData& mask = anim->getFrame(i).getHitTestData();
            unsigned bits = 0;
            for (int y = 0; y < mask.h; ++y)
                for (int x = 0; x < mask.w; ++x)
                    bits += mask.cell(x, y);
            if (bits > unsigned(mask.w) * unsigned(mask.h))
                std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::LoadResourcesContext::initMainThread();
        engine::Resources::registerStandardTypes();
        return true;
    }();
    (void)ready;
    resfuzz::MemoryFiles& files = resfuzz::mountedFiles();

    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t descriptionSize = split ? size_t(split - data) : size;
    files.files["d.xml"] = resfuzz::bytesOf(data, descriptionSize);
    if (split)
        files.files["d.xml.ox/meta.xml"] = resfuzz::bytesOf(split + 1, size - descriptionSize - 1);
    else
        files.files.erase("d.xml.ox/meta.xml");

    engine::intrusive_ptr<engine::Resources> resources(new engine::Resources());
    resources->loadFromXml("d.xml");
    touchFrames(*resources);
    resources->unload();
    return 0;
}
