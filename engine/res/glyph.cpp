/*
 * Converts between code points and packed UTF-8 keys with plain shifts, and checks strictly on the
 * way back so that a malformed key is not taken for a character.
 */
#include "engine/res/glyph.h"

namespace engine {

int packUtf8Code(int id) {
    if (id < 128)
        return id & 0xff;
    if (id < 2048)
        return (0xC0 | (id >> 6)) | ((0x80 | (id & 0x3F)) << 8);
    // U+20AC gives the bytes E2, 82 and AC, packed as 0xAC82E2.
    if (id < 65535)
        return (0xE0 | (id >> 12)) | ((0x80 | ((id >> 6) & 0x3F)) << 8) | ((0x80 | (id & 0x3F)) << 16);
    return 0;
}

int unpackUtf8Code(uint32_t code) {
    const uint32_t lead = code & 0xff;
    const auto continuation = [code](int byte) {
        const uint32_t b = (code >> (8 * byte)) & 0xff;
        return (b & 0xC0) == 0x80 ? int(b & 0x3F) : -1;
    };
    if (lead < 0x80)
        return code == lead ? int(lead) : -1;
    // Leads C0 and C1 could only begin overlong forms of points below 0x80, so the range starts at
    // C2; the bound on code rejects surplus bytes.
    if (lead >= 0xC2 && lead <= 0xDF && code <= 0xffff) {
        const int second = continuation(1);
        return second < 0 ? -1 : int(lead & 0x1F) << 6 | second;
    }
    if (lead >= 0xE0 && lead <= 0xEF && code <= 0xffffff) {
        const int second = continuation(1);
        const int third = continuation(2);
        const int point = second < 0 || third < 0 ? -1 : int(lead & 0x0F) << 12 | second << 6 | third;
        // Overlong forms and the halves of surrogate pairs are no characters.
        return point < 0x800 || (point >= 0xD800 && point <= 0xDFFF) ? -1 : point;
    }
    return -1;
}

}  // namespace engine
