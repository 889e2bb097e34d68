/*
 * Supplies one fixed set of cipher and hash values; permissions and size limit keep the struct's
 * default initializers.
 */
#include "script/cookie_settings.h"

namespace script {

CookieSettings CookieSettings::builtIn() {
    CookieSettings settings;
    settings.roundConstants = {0x9E3779B9, 0x7F4A7C15, 0xF39CC060, 0x5CEDC834, 0xB5297A4D, 0x2545F491};
    settings.innerSeed = 0x6B43A9B5;
    settings.outerSeed = 0xC2B2AE35;
    settings.chainSeed = 0x27D4EB2F165667C5ull;
    return settings;
}

}  // namespace script
