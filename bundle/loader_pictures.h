#pragma once
// The loader's threads decode the pictures they fetch, so that the main
// thread never does: a picture that cannot be drawn here (damaged, of a
// kind not read, or with a side over the GPU's largest texture) is refused
// by its file, and its decoder's lines name that file too.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "bundle/compiled_bundle.h"
#include "engine/render/memory_texture.h"

namespace bundle {

// What the decode of a checked file gave.
struct LoadedPicture {
    // Premultiplied in its file's own format; null when the picture cannot
    // be drawn on this machine (a side over the GPU's largest texture).
    engine::intrusive_ptr<engine::MemoryTexture> pixels;
    // The file could not be decoded (damaged, cut short, of a kind not
    // read): `pixels` is the empty, transparent picture of a failed decode,
    // which its consumers draw at the sizes of the item's record.
    bool damaged = false;
    std::string problem;  // why it is refused or damaged: "picture file '<path>' …"
};

// The picture of a checked file. `path` names it in the decoder's lines
// too: the source path as the game's author wrote it where known.
LoadedPicture decodeLoadedPicture(std::vector<uint8_t>& bytes, const std::string& path);

// Image items whose record takes a picture (main thread: the record may
// still be made).
bool holdsPicture(const CompiledResInfoItem& item);

// The image items that a font or a skeleton of the bundle names as its
// pages (under the options pages are listed by).
std::unordered_set<const CompiledResInfoItem*> pageItems(const CompiledScripts& bundle);

// The bytes a decoded picture holds.
uint64_t pictureBytes(const engine::MemoryTexture& picture);

}  // namespace bundle
