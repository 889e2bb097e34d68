/*
 * Builds an identity text from the program's parts and hashes such texts into a file name or a
 * seeded pair of 32-bit values. Any change to the text's format changes the names derived from it.
 */
#include "script/cookie_identity.h"

#include <climits>
#include <cstdio>
#include <stdexcept>

#include "base/murmur_hash.h"

namespace script {
namespace {

int hashLength(size_t size) {
    // The hash functions take an int length, so a larger size is refused before the cast.
    if (size > static_cast<size_t>(INT_MAX))
        throw std::length_error("cookie identity too long");
    return static_cast<int>(size);
}

}  // namespace

std::string cookieIdentity(const CookieIdentityParts& parts) {
    std::string identity = parts.programFolder;
    // Default parts add nothing; folder "app", verType 2 and login code "x" give "app;2;;code=x;".
    if (parts.verType != 1)
        identity += ";" + std::to_string(parts.verType) + ";";
    if (!parts.topScreenServer.empty())
        identity += ";scr=" + parts.topScreenServer + ";";
    if (!parts.loginCode.empty())
        identity += ";code=" + parts.loginCode + ";";
    return identity;
}

std::string cookieFileName(std::string_view identity) {
    uint32_t hash = 0;
    base::MurmurHash3_x86_32(identity.data(), hashLength(identity.size()), 0, &hash);
    char hex[9];
    // No zero padding: hash 0x1F names "1f.dat".
    std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(hash));
    return std::string(hex) + ".dat";
}

CookieChain cookieChain(std::string_view identity, std::string_view preferenceFolder, uint64_t seed) {
    std::string text(identity);
    text.append(preferenceFolder);
    const uint64_t hash = base::MurmurHash64B(text.data(), hashLength(text.size()), seed);
    return CookieChain{static_cast<uint32_t>(hash & 0xFFFFFFFFu), static_cast<uint32_t>(hash >> 32)};
}

}  // namespace script
