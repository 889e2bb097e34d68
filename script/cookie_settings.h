#pragma once
// The fixed values behind the cookie store: the round constants of its file
// cipher, the seeds of its checks and of the chaining-value derivation, the
// permissions of what it creates, and the size it accepts. They are settings
// so that a deployment can replace them; every build that must read another
// build's cookie files needs the same cipher values.
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace script {

struct CookieSettings {
    // One constant per half-round of the block cipher, in the order
    // enciphering applies them.
    std::array<uint32_t, 6> roundConstants{};
    // Seed of the check over the payload, inside the enciphered area.
    uint32_t innerSeed = 0;
    // Seed of the check over the enciphered area, at the end of the file.
    uint32_t outerSeed = 0;
    // Seed of the 64-bit hash that turns the identity and the user's
    // preference folder into the initial chaining value.
    uint64_t chainSeed = 0;
    // The data and lock files hold terminal state: only their owner reads them.
    mode_t fileMode = 0600;
    mode_t folderMode = 0700;
    // Largest data file read or written. The store holds one small Lua value;
    // the bound keeps a stray or hostile file from exhausting memory, and the
    // writer refuses what the reader would refuse.
    size_t maxFileBytes = size_t{16} << 20;

    // Today's values.
    static CookieSettings builtIn();
};

}  // namespace script
