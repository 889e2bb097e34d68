#include "bundle/atlas_desc.h"

#include <string_view>

#include "bundle/compiled_bundle.h"

namespace bundle {
namespace {

void putU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putU32(std::vector<uint8_t>& out, uint32_t value) {
    putU16(out, static_cast<uint16_t>(value));
    putU16(out, static_cast<uint16_t>(value >> 16));
}

// A text behind its 16-bit length; a length past 16 bits keeps its low bits
// and as many bytes, as the bundle writer counts them.
void putText(std::vector<uint8_t>& out, const std::string& text) {
    const auto length = static_cast<uint16_t>(text.size());
    putU16(out, length);
    out.insert(out.end(), text.begin(), text.begin() + length);
}

}  // namespace

std::vector<uint8_t> OxyAtlasDesc::serialize() const {
    std::vector<uint8_t> out;
    putU16(out, 1);
    putU32(out, static_cast<uint32_t>(imagesById.size()));
    for (const auto& [id, image] : imagesById) {
        putU32(out, static_cast<uint32_t>(id));
        putU16(out, 1);
        putText(out, image);
    }
    putU32(out, static_cast<uint32_t>(imagesByItem.size()));
    for (const auto& [item, image] : imagesByItem) {
        putText(out, item);
        putU16(out, 1);
        putText(out, image);
    }
    return out;
}

std::string OxyAtlasDesc::name() const {
    const std::vector<uint8_t> bytes = serialize();
    // Hashed like every bundle name, so that the writer of the atlas item
    // and this lookup agree.
    return std::to_string(compiledNameKey(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
}

std::string OxyAtlasDesc::picturesText() const {
    if (imagesById.empty())
        return "no pictures";
    std::string text;
    for (const auto& [id, image] : imagesById)
        text += (text.empty() ? "" : ", ") + std::to_string(id) + " '" + image + "'";
    return text;
}

}  // namespace bundle
