// The hit-test data of files: a mask layout ("offset,bytes,w,h") on the
// first line, Base64 mask bytes after it; and the same input as the pixels
// of a frame to trim and mask. Views must stay inside the decoded bytes
// and cell reads inside the views, whatever the numbers say.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/image_data.h"
#include "engine/res/hit_test_bytes.h"
#include "engine/res/hit_test_mask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const char* newline = static_cast<const char*>(std::memchr(text, '\n', size));
    const size_t lineSize = newline ? size_t(newline - text) : size;
    const std::string layoutText(text, lineSize);
    const std::string_view base64 = newline ? std::string_view(newline + 1, size - lineSize - 1) : std::string_view();

    // The announced length may be anything; only the text's own may be read.
    const size_t announced = size ? size_t(data[0]) * 97 + size * 3 : 0;
    const std::vector<uint8_t> bytes = engine::decodeHitTestBytes(base64, announced);
    const engine::HitTestLayout layout = engine::HitTestLayout::parse(layoutText.c_str());
    for (size_t k = 0; k < 64; ++k) {
        const engine::HitTestData view = engine::hitTestView(bytes, layout, k);
        if (view.empty())
            continue;
        if (view.data < bytes.data() || view.data + view.byteSize() > bytes.data() + bytes.size())
            std::abort();
        unsigned bits = 0;
        for (int y = -1; y <= view.h; ++y)
            for (int x = -1; x <= view.w; ++x)
                bits += view.cell(x, y);
        (void)bits;
    }

    // The input's bytes as an RGBA frame of the size its first two bytes give.
    if (size >= 2) {
        const int w = data[0] % 64 + 1;
        const int h = data[1] % 64 + 1;
        std::vector<uint8_t> pixels(size_t(w) * h * 4, 0);
        std::memcpy(pixels.data(), data, std::min(pixels.size(), size));
        const engine::ImageData frame(w, h, w * 4, engine::TextureFormat::R8G8B8A8, pixels.data());
        std::vector<uint8_t> masks(3, 0);
        engine::Rect bounds(0, 0, w, h);
        engine::HitTestMaskPlace place;
        engine::buildHitTestMask(frame, bounds, masks, place, true);
        if (bounds.x < 0 || bounds.y < 0 || bounds.right() > w || bounds.bottom() > h)
            std::abort();
        if (place.present && place.offset + size_t(place.h) * place.pitch != masks.size())
            std::abort();
    }
    return 0;
}
