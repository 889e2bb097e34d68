/*
 * Checks that base::inflateBuffer expands a zlib stream into a buffer the caller has already
 * sized, and that it reports failure by throwing. The sources are built in memory by zlibCompress
 * or, without header and check, by rawDeflate, and some are then damaged or cut. Tests that expect
 * success call inflateBuffer directly and compare the bytes. Tests of bad streams go through
 * inflateError, which turns the exception into text to compare with kPrefix, the zlib code and the
 * message.
 */
#include "base/inflate_buffer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/zlib_stream.h"

namespace {

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

using test_support::zlibCompress;

// A stream without the zlib header: what inflateBuffer must not accept.
std::vector<uint8_t> rawDeflate(const std::vector<uint8_t>& data) {
    // Negative window bits make zlib write bare deflate data; 15 is the 32 KB window. The zeroed
    // struct selects zlib's own allocator.
    z_stream s{};
    EXPECT_EQ(deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is the worst-case size, so a single Z_FINISH call can reach Z_STREAM_END; the
    // spare room is cut off below.
    std::vector<uint8_t> out(deflateBound(&s, uLong(data.size())));
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = uInt(data.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Returns an empty string when nothing is thrown, so an unexpected success fails the callers'
// comparisons. A std::invalid_argument is not a runtime_error and passes through to fail the test.
std::string inflateError(const std::vector<uint8_t>& source, size_t outputSize) {
    std::vector<uint8_t> out(outputSize);
    try {
        base::inflateBuffer(source.data(), int32_t(source.size()), out);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

const std::string kPrefix = "Exception during zlib decompression: (";

std::vector<uint8_t> sampleText() {
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + " of a compressible text\n";
    return bytesOf(text);
}

TEST(InflateBuffer, FillsABufferOfTheExactSize) {
    const std::vector<uint8_t> plain = sampleText();
    const std::vector<uint8_t> stream = zlibCompress(plain);
    std::vector<uint8_t> out(plain.size());
    base::inflateBuffer(stream.data(), int32_t(stream.size()), out);
    EXPECT_EQ(out, plain);
}

TEST(InflateBuffer, InflatesAnEmptyStreamIntoAnEmptyBuffer) {
    const std::vector<uint8_t> stream = zlibCompress({});
    std::vector<uint8_t> out;
    // An empty vector's data() may be null, and zlib's inflate rejects a null output pointer, so
    // an empty result is a case of its own.
    EXPECT_NO_THROW(base::inflateBuffer(stream.data(), int32_t(stream.size()), out));
    EXPECT_TRUE(out.empty());
}

TEST(InflateBuffer, LeavesTheBytesAfterAShortStreamAsTheyWere) {
    const std::vector<uint8_t> plain = bytesOf("short");
    const std::vector<uint8_t> stream = zlibCompress(plain);
    // The 0xAA filler shows any write past the five bytes of text: seven of the twelve must
    // survive.
    std::vector<uint8_t> out(12, 0xAA);
    base::inflateBuffer(stream.data(), int32_t(stream.size()), out);
    ASSERT_EQ(out.size(), 12u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 5), plain);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 5, out.end()), std::vector<uint8_t>(7, 0xAA));
}

TEST(InflateBuffer, ReportsStreamsThatDoNotEndWithTheirZlibCodeAndMessage) {
    const std::vector<uint8_t> plain = sampleText();
    const std::vector<uint8_t> stream = zlibCompress(plain);

    std::vector<uint8_t> badHeader = stream;
    // The first two bytes, read as one big-endian number, must be a multiple of 31. Turning 0x78
    // into 0x87, for example, adds 3840, which is not.
    badHeader[0] ^= 0xFF;
    EXPECT_EQ(inflateError(badHeader, plain.size()),
              kPrefix + std::to_string(Z_DATA_ERROR) + ") incorrect header check");

    std::vector<uint8_t> badCheck = stream;
    // The stream ends with the Adler-32 of the plain bytes, so this error appears only after all
    // the data has been inflated.
    badCheck.back() ^= 0x01;
    EXPECT_EQ(inflateError(badCheck, plain.size()), kPrefix + std::to_string(Z_DATA_ERROR) + ") incorrect data check");

    // Which header test rejects raw data depends on its first bytes, so only the code is compared,
    // not the message.
    EXPECT_EQ(inflateError(rawDeflate(plain), plain.size()).rfind(kPrefix + std::to_string(Z_DATA_ERROR) + ") ", 0),
              0u);

    struct Case {
        const char* what;
        std::vector<uint8_t> source;
        size_t outputSize;
    };
    // These sources are valid as far as they go, but inflating cannot finish. Only the prefix is
    // compared, leaving the zlib code open. The last four bytes are the Adler-32 check.
    const Case stopsEarly[] = {
        {"output one byte too small", stream, plain.size() - 1},
        {"no output room", stream, 0},
        {"stream cut in half", std::vector<uint8_t>(stream.begin(), stream.begin() + stream.size() / 2), plain.size()},
        {"stream without its check", std::vector<uint8_t>(stream.begin(), stream.end() - 4), plain.size()},
        {"no source bytes", {}, plain.size()},
    };
    for (const Case& c : stopsEarly)
        EXPECT_EQ(inflateError(c.source, c.outputSize).rfind(kPrefix, 0), 0u) << c.what;
}

TEST(InflateBuffer, RefusesImpossibleArgumentsBeforeReading) {
    std::vector<uint8_t> out(4);
    const uint8_t byte = 0;
    EXPECT_THROW(base::inflateBuffer(&byte, -1, out), std::invalid_argument);
    EXPECT_THROW(base::inflateBuffer(nullptr, 5, out), std::invalid_argument);
}

}  // namespace
