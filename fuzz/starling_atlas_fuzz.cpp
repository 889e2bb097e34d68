// Reads arbitrary bytes as a Starling atlas file named by a fixed
// description: sub-texture runs, names of any length and any numbers must
// give animations without reading outside the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/res/load_context.h"
#include "engine/res/res_anim.h"
#include "engine/res/resources.h"
#include "res_fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        engine::LoadResourcesContext::initMainThread();
        engine::Resources::registerStandardTypes();
        auto& files = resfuzz::mountedFiles();
        const std::string description = "<resources><starling file='s.xml'/></resources>";
        files.files["d.xml"] = engine::file::ByteBuffer(description.begin(), description.end());
        return true;
    }();
    (void)ready;
    resfuzz::mountedFiles().files["s.xml"] = resfuzz::bytesOf(data, size);

    engine::intrusive_ptr<engine::Resources> resources(new engine::Resources());
    resources->loadFromXml("d.xml");
    for (const auto& entry : resources->getNameMap()) {
        auto* anim = dynamic_cast<engine::ResAnim*>(entry.second.get());
        if (anim && anim->getName().size() > 254)
            __builtin_trap();  // names are cut to 254 bytes
    }
    return 0;
}
