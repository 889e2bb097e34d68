#pragma once
// zlib streams made by zlib itself, for the tests of the code that inflates them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace test_support {

// The zlib stream (header, deflate data, Adler-32 trailer) of the bytes, at
// zlib's default compression level unless another is given.
inline std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& data, int level = Z_DEFAULT_COMPRESSION) {
    uLongf size = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(size);
    EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), level), Z_OK);
    out.resize(size);
    return out;
}

}  // namespace test_support
