/*
 * Turns the drawn frames into one texture page and the text that describes it. buildSystemAtlas
 * gives every frame a position, pastes the frames, then writes the records in the caller's image
 * order, finding each position by the frame's address. The masks from buildFrameMask gather in one
 * byte buffer shared by the images, and encodeBase64 converts it last, so the offsets written
 * before count raw bytes, not Base64 characters.
 */
#include "system_atlas_builder.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace sysgen {

namespace {

// Pixels along one side of a mask cell. Sizes divided by it round up, so a 150 x 107 frame has 38
// x 27 cells.
constexpr int kHitTestScale = 4;

// The frame is borrowed from the caller's images and its address is the lookup key, so those
// images must not move during the build.
struct Placement {
    const Canvas* frame = nullptr;
    int x = 0, y = 0;
};

}  // namespace

// Joins three bytes into a 24-bit word and cuts it into four 6-bit indices. Missing bytes at the
// end count as 0 and their characters become "=": the single byte 0x4D gives "TQ==". Empty input
// gives an empty string.
std::string encodeBase64(const std::vector<uint8_t>& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const unsigned b0 = bytes[i];
        const unsigned b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const unsigned b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const unsigned word = (b0 << 16) | (b1 << 8) | b2;
        out += kAlphabet[(word >> 18) & 63];
        out += kAlphabet[(word >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(word >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[word & 63] : '=';
    }
    return out;
}

std::vector<uint8_t> buildFrameMask(const Canvas& frame, int& cellsWide, int& cellsHigh, int& pitch) {
    cellsWide = (frame.width() + kHitTestScale - 1) / kHitTestScale;
    cellsHigh = (frame.height() + kHitTestScale - 1) / kHitTestScale;
    // Rounds a row up to whole 32-bit words, in bytes: 32 cells need 4 bytes, 33 need 8.
    pitch = (cellsWide + 31) / 32 * 4;
    std::vector<uint8_t> mask(size_t(pitch) * size_t(cellsHigh), 0);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (frame.get(x, y).a > 5) {
                const int cx = x / kHitTestScale, cy = y / kHitTestScale;
                // Bit cx mod 32 of little-endian word cx / 32: byte (cx / 8), bit (cx mod 8).
                mask[size_t(cy) * size_t(pitch) + size_t(cx / 8)] |= uint8_t(1u << (cx % 8));
            }
    return mask;
}

SystemAtlas buildSystemAtlas(const std::vector<SystemImage>& images, int pageSize, const std::string& pageFile) {
    // Bottom-left packing, largest frames first: each frame goes to the
    // highest, then leftmost, free spot next to the frames already placed,
    // with one pixel of space so that linear filtering never reaches a neighbour.
    std::vector<Placement> order;
    for (const SystemImage& image : images)
        for (const Canvas& frame : image.frames)
            order.push_back(Placement{&frame});
    // The stable sort keeps frames of equal area in image order, so the layout is the same on
    // every run.
    std::stable_sort(order.begin(), order.end(), [](const Placement& a, const Placement& b) {
        return a.frame->width() * a.frame->height() > b.frame->width() * b.frame->height();
    });
    std::vector<Placement> placed;
    for (Placement& p : order) {
        // The size includes the space to the right and below. On a 256-pixel page the 150 x 107
        // logo lands at (1, 1); a 166 x 44 button cannot go to its right, as 152 + 167 > 256, so
        // it goes below, at (1, 109).
        const int w = p.frame->width() + 1, h = p.frame->height() + 1;
        std::vector<std::pair<int, int>> candidates{{1, 1}};
        for (const Placement& q : placed) {
            candidates.emplace_back(q.x + q.frame->width() + 1, q.y);
            candidates.emplace_back(q.x, q.y + q.frame->height() + 1);
            candidates.emplace_back(1, q.y + q.frame->height() + 1);
        }
        bool found = false;
        for (const std::pair<int, int>& candidate : candidates) {
            const int cx = candidate.first, cy = candidate.second;
            if (cx + w > pageSize || cy + h > pageSize)
                continue;
            // Both rectangles include their spacing pixel and exclude their far edge, so spots
            // that merely touch do not overlap.
            const bool overlaps = std::any_of(placed.begin(), placed.end(), [&](const Placement& q) {
                return cx < q.x + q.frame->width() + 1 && q.x < cx + w && cy < q.y + q.frame->height() + 1 &&
                       q.y < cy + h;
            });
            if (overlaps)
                continue;
            // The first fit must be taken without comparing, because p still holds 0, 0, which no
            // candidate could beat.
            if (!found || cy < p.y || (cy == p.y && cx < p.x)) {
                p.x = cx;
                p.y = cy;
                found = true;
            }
        }
        if (!found)
            throw std::runtime_error("system images do not fit the atlas page");
        // p refers into order, so the position is kept there too, for the pasting and the lookup
        // below.
        placed.push_back(p);
    }

    SystemAtlas atlas{Canvas(pageSize, pageSize), std::string()};
    for (const Placement& p : order)
        atlas.page.paste(*p.frame, p.x, p.y);
    auto placementOf = [&](const Canvas* frame) {
        for (const Placement& p : order)
            if (p.frame == frame)
                return p;
        throw std::logic_error("frame without placement");
    };

    std::vector<uint8_t> hitTest;
    std::ostringstream out;
    out << "  <atlas>\n";
    out << "    <atlas file=\"" << pageFile << "\" format=\"r8g8b8a8\" w=\"" << pageSize << "\" h=\"" << pageSize
        << "\"/>\n";
    for (const SystemImage& image : images) {
        out << "    <image fs=\"" << image.columns << "," << image.rows << "," << image.frameWidth << ","
            << image.frameHeight << ",1.000000\"";
        if (image.hitTest) {
            int w = 0, h = 0, pitch = 0;
            // Where this image's masks start in the shared buffer. The first two 32 x 32 icons
            // take 32 bytes each, so they get "0,32,8,8" and "32,32,8,8".
            const size_t offset = hitTest.size();
            for (const Canvas& frame : image.frames) {
                const std::vector<uint8_t> mask = buildFrameMask(frame, w, h, pitch);
                hitTest.insert(hitTest.end(), mask.begin(), mask.end());
            }
            // The byte count is that of one frame: readers step by pitch x height per frame.
            out << " ht=\"" << offset << "," << pitch * h << "," << w << "," << h << "\"";
        }
        out << ">";
        for (const Canvas& frame : image.frames) {
            const Placement p = placementOf(&frame);
            out << "0," << p.x << "," << p.y << ",0,0," << frame.width() << "," << frame.height() << ";";
        }
        out << "</image>\n";
    }
    const std::string encoded = encodeBase64(hitTest);
    out << "    <ht len=\"" << encoded.size() << "\">" << encoded << "</ht>\n";
    out << "  </atlas>\n";
    atlas.metaAtlasElement = out.str();
    return atlas;
}

}  // namespace sysgen
