/*
 * Turns Base64 text into mask bytes, reads the layout of an image's masks from its attribute, and
 * cuts out one frame's mask as a view. Parsing comes before viewing, since hitTestView divides by
 * a mask size that parse keeps above zero whenever the pitch is positive. Views borrow the decoded
 * bytes and own nothing.
 */
#include "engine/res/hit_test_bytes.h"

#include <cstdio>
#include <limits>

namespace engine {

namespace {

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

std::vector<uint8_t> decodeHitTestBytes(std::string_view text, size_t length) {
    // A length beyond the text cannot be decoded; sizing the buffer for it
    // would only let a broken file allocate memory it never fills.
    if (length > text.size())
        length = text.size();
    // Dividing before multiplying keeps a huge length from overflowing: 6 characters give 3 + 1 =
    // 4 bytes. Skipped characters do not shrink the buffer, they leave zeros at its end.
    std::vector<uint8_t> bytes(length / 4 * 3 + (length % 4) * 3 / 4);
    size_t out = 0;
    uint32_t bits = 0;
    int count = 0;
    for (size_t i = 0; i < length && out < bytes.size(); ++i) {
        const int value = base64Value(text[i]);
        if (value < 0)
            continue;
        // Older bits run off the top of the unsigned word without harm, because only the lowest
        // count bits are still unread.
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes[out++] = static_cast<uint8_t>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

HitTestLayout HitTestLayout::parse(const char* attribute) {
    HitTestLayout layout;
    if (!attribute || !*attribute)
        return layout;
    // Fields that sscanf does not reach stay 0, so an attribute cut short fails the size check
    // below.
    long long offset = 0, byteCount = 0, width = 0, height = 0;
    std::sscanf(attribute, "%lld,%lld,%lld,%lld", &offset, &byteCount, &width, &height);
    if (offset < 0 || byteCount <= 0 || width <= 0 || height <= 0)
        return layout;
    if (width > std::numeric_limits<int16_t>::max() || height > std::numeric_limits<int16_t>::max())
        return layout;
    // For "0,32,20,8" the pitch is 32 / 8 = 4 bytes, room for 32 cells where 20 are needed.
    const long long pitch = byteCount / height;
    // The pitch is stored in 8 bits and must hold a row of cells.
    if (pitch <= 0 || pitch > 255 || pitch * 8 < width)
        return layout;
    layout.offset = static_cast<size_t>(offset);
    layout.width = static_cast<int>(width);
    layout.height = static_cast<int>(height);
    layout.pitch = static_cast<int>(pitch);
    return layout;
}

HitTestData hitTestView(const std::vector<uint8_t>& bytes, const HitTestLayout& layout, size_t k) {
    HitTestData view;
    if (!layout.usable())
        return view;
    const size_t maskBytes = static_cast<size_t>(layout.pitch) * static_cast<size_t>(layout.height);
    const size_t limit = bytes.size();
    // Dividing avoids the overflow that k * maskBytes could cause. A k equal to the quotient
    // passes here and is caught by the check of the remaining bytes below.
    if (layout.offset > limit || k > (limit - layout.offset) / maskBytes)
        return view;
    const size_t start = layout.offset + k * maskBytes;
    if (maskBytes > limit - start)
        return view;
    // The pointer holds only while the vector lives and does not reallocate.
    view.data = bytes.data() + start;
    view.w = static_cast<int16_t>(layout.width);
    view.h = static_cast<int16_t>(layout.height);
    view.pitch = static_cast<uint8_t>(layout.pitch);
    return view;
}

}  // namespace engine
