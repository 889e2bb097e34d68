// The README's pictures are what the build draws: scripts/pictures draws the
// demo and the first game again with this build's terminal on the offscreen
// driver, and each picture of docs/pictures/ must match its fresh shot,
// block by block, but for the few blocks of what moves (the frame figures,
// the spinning coins, the script thread's count). A change of what the demo
// or the first game show fails here until the pictures are drawn again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/render/image_decoding.h"
#include "engine/render/memory_texture.h"
#include "tests/app/process_runner.h"

namespace {

using namespace process_test;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // top row first
};

Picture decoded(const fs::path& path) {
    const std::string bytes = readText(path);
    engine::MemoryTexture texture;
    Picture picture;
    if (bytes.empty() ||
        !engine::decodePngWithLibpng(texture, reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()),
                                     false, engine::TextureFormat::R8G8B8))
        return picture;
    const engine::ImageData& image = texture.getImage();
    picture.width = image.width;
    picture.height = image.height;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.data + size_t(y) * size_t(image.pitch) + size_t(x) * 3;
            picture.rgb.insert(picture.rgb.end(), p, p + 3);
        }
    return picture;
}

// The blocks of `side` pixels whose mean colour differs by more than
// `tolerance` in a channel.
int differingBlocks(const Picture& a, const Picture& b, int side, int tolerance) {
    int differing = 0;
    for (int by = 0; by < a.height / side; ++by)
        for (int bx = 0; bx < a.width / side; ++bx) {
            long sums[2][3] = {};
            for (int y = by * side; y < (by + 1) * side; ++y)
                for (int x = bx * side; x < (bx + 1) * side; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const size_t at = (size_t(y) * size_t(a.width) + size_t(x)) * 3 + size_t(c);
                        sums[0][c] += a.rgb[at];
                        sums[1][c] += b.rgb[at];
                    }
            for (int c = 0; c < 3; ++c)
                if (std::labs(sums[0][c] - sums[1][c]) > long(tolerance) * side * side) {
                    ++differing;
                    break;
                }
        }
    return differing;
}

TEST(ReadmePictures, ThePicturesAreWhatTheBuildDraws) {
    const std::string readme = readText(sourceDir() / "README.md");
    WorkFolder fresh;
    const fs::path build = programPath().parent_path().parent_path();
    const ProcessResult drawn = run(fresh, {(sourceDir() / "scripts/pictures").string(), build.string(),
                                           (fresh.path() / "pictures").string()},
                                    std::chrono::seconds(180), "/bin/bash");
    ASSERT_EQ(drawn.exitCode, 0) << drawn.out << drawn.err;
    for (const char* name : {"demo", "first_game"}) {
        SCOPED_TRACE(name);
        const std::string file = std::string("docs/pictures/") + name + ".png";
        EXPECT_NE(readme.find("](" + file + ")"), std::string::npos) << "the README does not show " << file;
        const Picture kept = decoded(sourceDir() / file);
        const Picture shot = decoded(fresh.path() / "pictures" / (std::string(name) + ".png"));
        ASSERT_GT(shot.width, 0) << "the fresh shot does not decode";
        ASSERT_EQ(kept.width, shot.width) << file << " is missing, or of another size than the build draws";
        ASSERT_EQ(kept.height, shot.height);
        constexpr int kSide = 20;
        const int blocks = (shot.width / kSide) * (shot.height / kSide);
        const int differing = differingBlocks(kept, shot, kSide, 12);
        EXPECT_LE(differing, blocks / 16)
            << differing << " of " << blocks << " blocks differ: draw the pictures again with scripts/pictures";
    }
}

}  // namespace
