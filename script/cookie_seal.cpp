/*
 * Turns a payload into the bytes of a cookie file and back. Sealing pads the payload, appends the
 * inner check and trailer count, enciphers that area in place and hashes the result; unsealing
 * goes backwards, testing the outer check before deciphering and the inner one after. Both
 * directions need the same chain and settings. The size functions use the same padding helpers as
 * sealing, so their results match the files made.
 */
#include "script/cookie_seal.h"

#include <climits>
#include <span>
#include <stdexcept>

#include "base/block_decipher.h"
#include "base/murmur_hash.h"

namespace script {
namespace {

constexpr size_t kBlock = 8;
constexpr size_t kCheckBytes = 4;
// Checks and count after the payload: inner check plus the trailer count.
constexpr size_t kTrailerBase = kCheckBytes + 1;
// Trailer counts a reader accepts: the writer makes 4..11, the format allows 15.
constexpr unsigned kMinTrailer = 4;
constexpr unsigned kMaxTrailer = 15;

uint32_t hash32(std::string_view bytes, uint32_t seed) {
    uint32_t out = 0;
    base::MurmurHash3_x86_32(bytes.data(), static_cast<int>(bytes.size()), seed, &out);
    return out;
}

uint32_t readLe32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

void writeLe32(char* p, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::span<uint8_t> bytesOf(std::string& text) { return {reinterpret_cast<uint8_t*>(text.data()), text.size()}; }

void encipherBlocks(std::string& area, CookieChain chain, const CookieSettings& settings) {
    base::blockEncipher(bytesOf(area), base::fromEncipheringOrder(settings.roundConstants), chain.first, chain.second);
}

void decipherBlocks(std::string& area, CookieChain chain, const CookieSettings& settings) {
    base::blockDecipher(bytesOf(area), base::fromEncipheringOrder(settings.roundConstants), chain.first, chain.second);
}

// The outer modulo turns a full block of padding into none: a payload of 3 bytes gives 3 + 5 = 8
// and gets 0, one of 4 gives 9 and gets 7.
size_t paddingFor(size_t payloadSize) { return (kBlock - (payloadSize + kTrailerBase) % kBlock) % kBlock; }

// The zero bytes that make room for a save count in their last four.
constexpr size_t kCountBytes = 4;
// A whole extra block keeps the area aligned: padding 3 becomes 11, and the trailer count 11 + 4 =
// 15 just fits.
size_t countedPaddingFor(size_t payloadSize) {
    const size_t padding = paddingFor(payloadSize);
    return padding < kCountBytes ? padding + kBlock : padding;
}

}  // namespace

size_t sealedCookieSize(size_t payloadSize) {
    return payloadSize + paddingFor(payloadSize) + kTrailerBase + kCheckBytes;
}

size_t countedCookieSize(size_t payloadSize) {
    return payloadSize + countedPaddingFor(payloadSize) + kTrailerBase + kCheckBytes;
}

std::string sealCookie(std::string_view payload, CookieChain chain, const CookieSettings& settings,
                       uint32_t saveCount) {
    // The checks take a signed 32-bit length; the whole file must fit it.
    if (payload.size() > static_cast<size_t>(INT_MAX) - 3 * kBlock - kCheckBytes)
        throw std::length_error("cookie payload too large");
    const size_t padding = saveCount > 0 ? countedPaddingFor(payload.size()) : paddingFor(payload.size());
    std::string file(payload);
    file.append(padding, '\0');
    if (saveCount > 0)
        writeLe32(file.data() + file.size() - kCountBytes, saveCount);
    char trailer[kTrailerBase];
    // Hashes the payload alone, so a count in the padding leaves this check unchanged.
    writeLe32(trailer, hash32(payload, settings.innerSeed));
    trailer[kCheckBytes] = static_cast<char>(padding + kCheckBytes);
    file.append(trailer, kTrailerBase);
    encipherBlocks(file, chain, settings);
    char outer[kCheckBytes];
    writeLe32(outer, hash32(file, settings.outerSeed));
    file.append(outer, kCheckBytes);
    return file;
}

std::optional<std::string> unsealCookie(std::string_view file, CookieChain chain, const CookieSettings& settings,
                                        uint32_t* saveCount) {
    const size_t n = file.size();
    // What passes has at least one whole block before the outer check, so the trailer reads below
    // stay in range.
    if (n <= kCheckBytes || (n - kCheckBytes) % kBlock != 0 || n > static_cast<size_t>(INT_MAX))
        return std::nullopt;
    const size_t m = n - kCheckBytes;
    if (hash32(file.substr(0, m), settings.outerSeed) != readLe32(file.data() + m))
        return std::nullopt;
    std::string plain(file.substr(0, m));
    decipherBlocks(plain, chain, settings);
    const unsigned trailer = static_cast<unsigned char>(plain[m - 1]);
    // The lower bound keeps the padding subtraction from wrapping, the test against m the resize:
    // with m = 8 a trailer of 7 leaves an empty payload.
    if (trailer < kMinTrailer || trailer > kMaxTrailer || trailer >= m)
        return std::nullopt;
    const uint32_t storedInner = readLe32(plain.data() + m - kTrailerBase);
    const size_t padding = trailer - kCheckBytes;
    // Four bytes of padding mean a trailer of 8 or more, so m is at least 16 and offset m - 9
    // exists.
    const uint32_t count = padding >= kCountBytes ? readLe32(plain.data() + m - kTrailerBase - kCountBytes) : 0;
    plain.resize(m - trailer - 1);
    if (hash32(plain, settings.innerSeed) != storedInner)
        return std::nullopt;
    // Set only after both checks passed; a failed call leaves the caller's variable untouched.
    if (saveCount)
        *saveCount = count;
    return plain;
}

}  // namespace script
