#include "bundle/loader_pictures.h"

#include "bundle/res_collector_prop.h"
#include "bundle/spine_texture_loader.h"
#include "engine/render/image_decoding.h"
#include "engine/render/texture_format.h"

namespace bundle {

LoadedPicture decodeLoadedPicture(std::vector<uint8_t>& bytes, const std::string& path) {
    LoadedPicture loaded;
    engine::intrusive_ptr<engine::MemoryTexture> picture(new engine::MemoryTexture());
    picture->setName(path);
    if (picture->initFromBuffer(bytes, true, engine::TextureFormat::undefined)) {
        loaded.pixels = picture;
        return loaded;
    }
    // A failed decode leaves the bytes as they were: its size tells whether
    // the GPU's limit was the reason (its header is long enough to say).
    constexpr size_t kLongestSizeHeader = 52;
    const engine::DecodingFileScope naming(path);
    const engine::ImageType detected = engine::detectImageType(bytes.data(), bytes.size());
    engine::ImageType type = engine::ImageType::unknown;
    int width = 0, height = 0;
    const bool sized = detected != engine::ImageType::unknown && detected != engine::ImageType::JPEG &&
                       bytes.size() >= kLongestSizeHeader &&
                       engine::readImageSize(bytes.data(), bytes.size(), type, width, height);
    const int largest = engine::largestTextureSide();
    if (sized && largest > 0 && (width > largest || height > largest)) {
        loaded.problem = "picture file '" + path + "' of " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels cannot be drawn: the largest texture this machine's GPU takes is " +
                         std::to_string(largest) + " pixels a side";
        return loaded;
    }
    // Whatever the damage (a header that promises more than the data holds,
    // bytes of no picture at all), the same: the empty picture the failed
    // decode left, which shows nothing where the picture would be.
    loaded.pixels = picture;
    loaded.damaged = true;
    loaded.problem = "picture file '" + path + "' cannot be decoded";
    return loaded;
}

bool holdsPicture(const CompiledResInfoItem& item) {
    return item.kind == kResKindImage && dynamic_cast<const CachedFileInfoImage*>(item.info.get()) != nullptr;
}

std::unordered_set<const CompiledResInfoItem*> pageItems(const CompiledScripts& bundle) {
    const std::string keys[] = {ResCollectorProp::pageOptions().key(), SpineTextureLoader::pageOptions().key()};
    std::unordered_set<const CompiledResInfoItem*> pages;
    for (const auto& [key, item] : bundle.items)
        for (const std::string& name : item->names)
            for (const std::string& options : keys)
                if (const auto found = bundle.items.find(compiledNameKey(name + options)); found != bundle.items.end())
                    pages.insert(found->second.get());
    return pages;
}

uint64_t pictureBytes(const engine::MemoryTexture& picture) { return picture.getBuffer().size(); }

}  // namespace bundle
