#pragma once
// The loader's threads decode the pictures they fetch, so that the main
// thread never does: a picture that cannot be drawn here (damaged, of a
// kind not read, or with a side over the GPU's largest texture) is refused
// by its file, and its decoder's lines name that file too.
#include <cstdint>
#include <string>
#include <vector>

#include "bundle/compiled_bundle.h"
#include "engine/render/memory_texture.h"

namespace bundle {

// The picture of a checked file, premultiplied in its own format; null
// with the reason in `refusal` ("picture file '<path>' …") when it cannot
// be drawn. `path` names it in the decoder's lines too: the source path
// as the game's author wrote it where known.
engine::intrusive_ptr<engine::MemoryTexture> decodeLoadedPicture(std::vector<uint8_t>& bytes, const std::string& path,
                                                                 std::string& refusal);

// Image items whose record takes a picture (main thread: the record may
// still be made).
bool holdsPicture(const CompiledResInfoItem& item);

// The bytes a decoded picture holds.
uint64_t pictureBytes(const engine::MemoryTexture& picture);

}  // namespace bundle
