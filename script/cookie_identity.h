#pragma once
// Which cookie file belongs to this terminal: the identity text made of the
// program's folder and the parameters that tell installations on one machine
// apart, the file names derived from it, and the chaining value that ties the
// file to the identity and the user's preference folder.
#include <cstdint>
#include <string>
#include <string_view>

#include "script/cookie_seal.h"

namespace script {

struct CookieIdentityParts {
    std::string programFolder;  // with its trailing separator; empty when unknown
    int32_t verType = 1;        // the `ver_type` parameter
    std::string topScreenServer;
    std::string loginCode;
};

// The program folder, then ";<ver_type>;" unless ver_type is 1, then
// ";scr=<top_screen_server>;" and ";code=<login_code>;" when those are set.
std::string cookieIdentity(const CookieIdentityParts& parts);

// The identity's MurmurHash3 (seed 0) in lower-case hexadecimal without
// leading zeros, then ".dat". Throws std::length_error for an identity
// longer than the hash takes.
std::string cookieFileName(std::string_view identity);

// MurmurHash64B of the identity followed by the preference folder: the low
// half is the first chaining word, the high half the second.
CookieChain cookieChain(std::string_view identity, std::string_view preferenceFolder, uint64_t seed);

}  // namespace script
