#pragma once
// A run-time atlas description: images listed by number. It only names a
// prepared atlas of the bundle: the decimal text of the hash of its identity
// bytes, followed by ".atlas", is the atlas item's name. Nothing is packed
// at run time.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace bundle {

class OxyAtlasDesc {
public:
    // Ascending signed id; storing under an id again replaces the image name.
    std::map<int32_t, std::string> imagesById;
    // Ascending byte-wise item name. Nothing fills it yet; it still takes
    // part in the identity bytes (as a zero count), so that descriptions
    // keep their names once it is filled.
    std::map<std::string, std::string> imagesByItem;

    // Version 1, then both tables, little-endian: an entry's id (or item
    // name), a name count of 1 and the image name, each text behind its
    // 16-bit length.
    std::vector<uint8_t> serialize() const;
    // The decimal MurmurHash3 (x86, 32-bit, seed 0) of the identity bytes:
    // "134947670" for an empty description.
    std::string name() const;
    // The pictures as a script added them, by id, for the lines and errors
    // that name an atlas: "1 'art/ship.png', 2 'art/bet.png'", or "no
    // pictures".
    std::string picturesText() const;
};

// An entry of the item-keyed table; nothing makes one yet.
struct OxyAtlasDescItem {};

}  // namespace bundle
