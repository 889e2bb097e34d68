/*
 * Decodes the pictures of a game folder to learn whether they can be shown, and derives from the
 * pixels what goes with them. All paths pass through decode, which checks the format, then the
 * size, then the pixels, and throws std::runtime_error at the first failure. Ordinary pictures are
 * decoded with premultiplied alpha and keep the file's own bytes; font pages are decoded without
 * it and rewritten as grey TGA. addPicture does its work in a callback given to the folder and
 * afterwards reads the width back from the bundle, not from the callback.
 */
#include "tools/game_bundle/game_pictures.h"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "bundle/compiled_bundle.h"
#include "bundle/res_collector_prop.h"
#include "bundle/res_hit_test.h"
#include "engine/render/image_decoding.h"
#include "engine/render/memory_texture.h"
#include "engine/res/hit_test_mask.h"
#include "tools/bundle_writer/bundle_content.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/game_bundle/game_folder.h"

namespace game_bundle {
namespace {

constexpr const char* kTgaFormsTaken =
    "the terminal reads uncompressed true-colour TGA of 32 bits a pixel, rows from the top or from the bottom, "
    "without image id or colour map";

// What keeps the terminal's TGA decoder from reading a file that has a TGA
// header, or "" when it reads it.
std::string tgaFormProblem(const std::string& bytes) {
    // The fixed TGA header is 18 bytes long, and each index read below lies inside it.
    if (bytes.size() < 18)
        return "";
    // Goes through uint8_t first, because a plain char may be signed and a byte above 127 would
    // turn into a huge unsigned number.
    const auto at = [&](size_t i) { return unsigned(uint8_t(bytes[i])); };
    std::vector<std::string> problems;
    if (at(0) != 0)
        problems.push_back("with an image id");
    if (at(1) != 0 || at(2) == 1 || at(2) == 9)
        problems.push_back("colour-mapped");
    // The problems add up: a header of type 11 with 8 bits a pixel gives "run-length coded, grey,
    // 8 bits a pixel".
    if (at(2) >= 9 && at(2) <= 11)
        problems.push_back("run-length coded");
    if (at(2) == 3 || at(2) == 11)
        problems.push_back("grey");
    if (at(16) != 32)
        problems.push_back(std::to_string(at(16)) + " bits a pixel");
    // Only the left-right bit of the descriptor is tested, since both vertical orders are taken.
    if (at(17) & 0x10)
        problems.push_back("stored right to left");
    std::string text;
    for (const std::string& problem : problems)
        text += (text.empty() ? "" : ", ") + problem;
    return text;
}

// TGA has no signature at its start, so the extension and a plausible header together have to tell
// it from other data.
bool looksLikeTga(const std::string& path, const std::string& bytes) {
    if (bytes.size() < 18 || path.size() < 4 || path.substr(path.size() - 4) != ".tga")
        return false;
    const unsigned type = uint8_t(bytes[2]);
    return uint8_t(bytes[1]) <= 1 && ((type >= 1 && type <= 3) || (type >= 9 && type <= 11));
}

// The decoded pixels, as the loader makes them from the item.
engine::intrusive_ptr<engine::MemoryTexture> decode(const std::string& path, const std::string& bytes,
                                                    bool premultiplied) {
    // Every line of the decoder names the picture as the game's author wrote it.
    const engine::DecodingFileScope naming(path);
    engine::ImageType type = engine::ImageType::unknown;
    int width = 0, height = 0;
    const bool known = engine::readImageSize(bytes.data(), bytes.size(), type, width, height) &&
                       (type == engine::ImageType::PNG || type == engine::ImageType::TGA);
    // Covers a TGA whose header the size reader did not recognise as well as one it did, so that
    // both get the precise reason and not the general message below.
    if ((!known && looksLikeTga(path, bytes)) || (known && type == engine::ImageType::TGA)) {
        const std::string problem = tgaFormProblem(bytes);
        if (!problem.empty())
            throw std::runtime_error("a TGA of a form the terminal does not read (" + problem + "): " +
                                     kTgaFormsTaken);
    }
    if (!known)
        throw std::runtime_error("not a PNG or TGA picture");
    // Before any pixel is decoded: no terminal could draw it.
    if (width > engine::kLargestPictureSide || height > engine::kLargestPictureSide)
        throw std::runtime_error("a picture of " + std::to_string(width) + " x " + std::to_string(height) +
                                 " pixels: the terminal draws pictures of 1 to " +
                                 std::to_string(engine::kLargestPictureSide) +
                                 " pixels a side, the largest texture its GPU takes");
    engine::intrusive_ptr<engine::MemoryTexture> image(new engine::MemoryTexture());
    image->setName(path);
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    // The size decoded must equal the size read from the header, because the limit above was
    // checked against the latter.
    if (!image->initFromBuffer(copy, premultiplied, engine::TextureFormat::R8G8B8A8) ||
        image->getWidth() != width || image->getHeight() != height)
        throw std::runtime_error("the picture cannot be decoded");
    return image;
}

// The mask of the picture's opaque pixels, one bit a block, as the loader
// builds masks for atlases it packs; a picture with no opaque pixel gets
// a mask that nothing hits. A mask of more than 65,535 bytes keeps the
// low 16 bits of its byte count in the item, as the terminal reads it.
bundle::MaskItem maskOf(engine::MemoryTexture& image) {
    const engine::ImageData pixels = image.lock();
    engine::Rect bounds;
    std::vector<uint8_t> bytes;
    engine::HitTestMaskPlace place;
    engine::buildHitTestMask(pixels, bounds, bytes, place, true);
    bundle::MaskItem mask;
    mask.frameWidth = uint16_t(image.getWidth());
    mask.frameHeight = uint16_t(image.getHeight());
    // Rounds up so that a partly covered block keeps its bit: at 4 pixels a block, a width of 10
    // gives 3 blocks.
    mask.maskWidth = uint16_t((image.getWidth() + engine::kHitTestScale - 1) / engine::kHitTestScale);
    mask.maskHeight = uint16_t((image.getHeight() + engine::kHitTestScale - 1) / engine::kHitTestScale);
    // Without a built mask the pitch is worked out here, in whole 32-bit words: 33 blocks take 2
    // words, or 8 bytes. The cast to 8 bits holds only for widths up to kMaxMaskedWidth, which
    // addPicture checks before it calls this.
    mask.pitch = uint8_t(place.present ? place.pitch : (mask.maskWidth + 31) / 32 * 4);
    mask.bytes = place.present ? bytes : std::vector<uint8_t>(size_t(mask.maskHeight) * mask.pitch, 0);
    return mask;
}

// The widest picture whose mask row fits the mask's 8-bit row pitch: 63
// words of 32 cells of 4 pixels.
constexpr int kMaxMaskedWidth = 252 / 4 * 32 * engine::kHitTestScale;

}  // namespace

Picture readPicture(const std::string& path, const std::string& bytes) {
    // The decoded image serves only as the check and the source of the size; the bytes returned
    // are the file's own.
    const engine::intrusive_ptr<engine::MemoryTexture> image = decode(path, bytes, true);
    return Picture{bytes, image->getWidth(), image->getHeight()};
}

Picture distanceFieldPage(const std::string& path, const std::string& bytes) {
    // Premultiplying would spoil the test for white: a white pixel of alpha 128 would come out as
    // grey.
    const engine::intrusive_ptr<engine::MemoryTexture> image = decode(path, bytes, false);
    const engine::ImageData pixels = image->lock();
    // Both start true and a single pixel can disprove either. A fully transparent page leaves
    // whiteWhereAlpha true and so gives a distance of 0 throughout.
    bool whiteWhereAlpha = true;
    bool greyColour = true;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            const uint8_t* p = pixels.getPixelPtr(x, y);
            if (p[3] != 0 && (p[0] != 255 || p[1] != 255 || p[2] != 255))
                whiteWhereAlpha = false;
            // Unlike the test for white, this one also looks at pixels whose alpha is 0.
            if (p[0] != p[1] || p[1] != p[2])
                greyColour = false;
        }
    if (!whiteWhereAlpha && !greyColour)
        throw std::runtime_error(
            "a font page whose red, green and blue differ (a multi-channel distance field): the terminal draws a "
            "font from one distance, given in grey, in all four channels, or in alpha over white; make the font "
            "again in the font tool's single-channel distance-field mode (not its multi-channel one), or give a "
            "grey page");
    std::vector<uint32_t> grey;
    grey.reserve(size_t(pixels.width) * size_t(pixels.height));
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            const uint8_t* p = pixels.getPixelPtr(x, y);
            // Alpha has to come first: a page of white under a varying alpha may pass as grey too,
            // but its colour would give 255 wherever there is a glyph.
            const uint32_t d = whiteWhereAlpha ? p[3] : p[0];
            // Red is in the highest byte and alpha in the lowest: a distance of 128 becomes
            // 0x808080FF.
            grey.push_back(d << 24 | d << 16 | d << 8 | 0xFF);
        }
    return Picture{bundle_writer::tgaImage(pixels.width, pixels.height, grey), pixels.width, pixels.height};
}

void addPicture(GameFolder& folder, const std::string& path) {
    // The count before anything is added is the index of the first item added for this picture,
    // which is looked up again below.
    const size_t first = folder.bundle.items.size();
    folder.addProcessed("picture", path, [&](const std::string& bytes) {
        const engine::intrusive_ptr<engine::MemoryTexture> image = decode(path, bytes, true);
        folder.add(bundle_writer::publishedImage(path + bundle::ResCollectorProp().key(), bytes, image->getWidth(),
                                                 image->getHeight()));
        // A wider picture must not reach maskOf, where its pitch would not fit.
        if (image->getWidth() <= kMaxMaskedWidth)
            folder.add(bundle_writer::publishedItem(path + ".mask", bundle::kResKindHitTest,
                                                    bundle_writer::maskItem(maskOf(*image))));
    });
    // Said at every publication, whether the picture was processed now or before.
    const int width = folder.bundle.items.at(first).width;
    if (width > kMaxMaskedWidth)
        std::fprintf(stderr,
                     "make_game_bundle: %s: published without its hit-test mask: a mask row holds pictures up to "
                     "%d pixels wide, this one is %d; oxy.ResAnim(name, true) finds no mask for it\n",
                     quotedName((folder.root() / path).string()).c_str(), kMaxMaskedWidth, width);
}

}  // namespace game_bundle
