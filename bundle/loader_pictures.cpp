#include "bundle/loader_pictures.h"

#include "engine/render/image_decoding.h"
#include "engine/render/texture_format.h"

namespace bundle {

engine::intrusive_ptr<engine::MemoryTexture> decodeLoadedPicture(std::vector<uint8_t>& bytes, const std::string& path,
                                                                 std::string& refusal) {
    engine::intrusive_ptr<engine::MemoryTexture> picture(new engine::MemoryTexture());
    picture->setName(path);
    if (picture->initFromBuffer(bytes, true, engine::TextureFormat::undefined))
        return picture;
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
    if (sized && largest > 0 && (width > largest || height > largest))
        refusal = "picture file '" + path + "' of " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels cannot be drawn: the largest texture this machine's GPU takes is " +
                  std::to_string(largest) + " pixels a side";
    else
        refusal = "picture file '" + path + "' cannot be decoded";
    return nullptr;
}

bool holdsPicture(const CompiledResInfoItem& item) {
    return item.kind == kResKindImage && dynamic_cast<const CachedFileInfoImage*>(item.info.get()) != nullptr;
}

uint64_t pictureBytes(const engine::MemoryTexture& picture) { return picture.getBuffer().size(); }

}  // namespace bundle
