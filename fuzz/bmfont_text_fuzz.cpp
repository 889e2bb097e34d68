// Reads arbitrary bytes as a bitmap-font description (the text form, or the
// XML form when they begin "<?x"): the reader must stay inside the bytes
// whatever counts the description announces, and give back only entries it
// read from them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/res/glyph.h"
#include "engine/res/res_font_description.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's length, so that any read past the end is caught.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size ? size : 1));
    for (size_t i = 0; i < size; ++i)
        copy[i] = data[i];
    const engine::BMFontDescription description = engine::parseBMFontDescription(copy, size);
    // Every entry needs at least one line end (text) or element (XML) of its own.
    if (description.pages.size() + description.chars.size() > size + 2)
        std::abort();
    for (const engine::BMFontCharEntry& entry : description.chars)
        (void)engine::packUtf8Code(entry.id);
    std::free(copy);
    return 0;
}
