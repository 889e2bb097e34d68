#pragma once
// Bytes as upper-case hexadecimal text, two digits a byte: how the fixed
// vectors of the ciphers' tests are written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cipher_test {

inline std::string hexOf(const void* data, size_t size) {
    static const char kDigits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

inline std::string hexOf(std::string_view bytes) { return hexOf(bytes.data(), bytes.size()); }

}  // namespace cipher_test
