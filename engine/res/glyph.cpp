#include "engine/res/glyph.h"

namespace engine {

int packUtf8Code(int id) {
    if (id < 128)
        return id & 0xff;
    if (id < 2048)
        return (0xC0 | (id >> 6)) | ((0x80 | (id & 0x3F)) << 8);
    if (id < 65535)
        return (0xE0 | (id >> 12)) | ((0x80 | ((id >> 6) & 0x3F)) << 8) | ((0x80 | (id & 0x3F)) << 16);
    return 0;
}

}  // namespace engine
