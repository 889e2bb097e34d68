/*
 * Seals dumped Lua functions with an 8-byte keyed hash and checks that hash before a binary chunk
 * reaches Lua. dumpSealed collects the dump and appends the tag; loadChunk sends text straight to
 * Lua but passes binary chunks through unsealDump first. Both directions share the key of sealKey,
 * so a tag matches only under the key that made it.
 */
#include "base/sealed_chunks.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/core/rng.h"

namespace base {
namespace {

constexpr size_t kTagSize = 8;

struct Key {
    uint64_t k0;
    uint64_t k1;
};

// The key is drawn on the first call and kept until the process ends; a key that changed in
// between would make dumps sealed earlier fail to load.
const Key& sealKey() {
    static const Key key = [] {
        auto word = [] {
            return uint64_t(rng::deviceSeed()) << 32 | rng::deviceSeed();
        };
        Key made{};
        made.k0 = word();
        made.k1 = word();
        return made;
    }();
    return key;
}

// `b` must stay within 1 to 63, as a shift by 64 is undefined.
uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

uint64_t readLittle64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// SipHash-2-4 of `data` under `key` (Aumasson and Bernstein's reference).
uint64_t sipHash(const Key& key, std::string_view data) {
    uint64_t v0 = 0x736f6d6570736575ULL ^ key.k0;
    uint64_t v1 = 0x646f72616e646f6dULL ^ key.k1;
    uint64_t v2 = 0x6c7967656e657261ULL ^ key.k0;
    uint64_t v3 = 0x7465646279746573ULL ^ key.k1;
    auto round = [&] {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const size_t whole = data.size() / 8 * 8;
    for (size_t i = 0; i < whole; i += 8) {
        const uint64_t m = readLittle64(bytes + i);
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    }
    // The top byte holds the length modulo 256 and the up to 7 leftover bytes fill the rest: for
    // 11 bytes, 11 goes to bits 56-63 and bytes 8 to 10 to bits 0-23.
    uint64_t last = uint64_t(data.size() & 0xff) << 56;
    for (size_t i = whole; i < data.size(); ++i)
        last |= uint64_t(bytes[i]) << (8 * (i - whole));
    v3 ^= last;
    round();
    round();
    v0 ^= last;
    v2 ^= 0xff;
    for (int i = 0; i < 4; ++i)
        round();
    return v0 ^ v1 ^ v2 ^ v3;
}

void appendTag(std::string& out, uint64_t tag) {
    for (size_t i = 0; i < kTagSize; ++i)
        out.push_back(static_cast<char>((tag >> (8 * i)) & 0xff));
}

bool isBinary(std::string_view bytes) { return !bytes.empty() && bytes[0] == LUA_SIGNATURE[0]; }

// The writer for lua_dump: a nonzero result ends the dump and becomes lua_dump's own, so running
// out of memory is reported without an exception crossing Lua.
int appendDumped(lua_State*, const void* bytes, size_t size, void* out) {
    try {
        static_cast<std::string*>(out)->append(static_cast<const char*>(bytes), size);
        return 0;
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

}  // namespace

std::string sealDump(std::string_view dump) {
    std::string sealed;
    sealed.reserve(dump.size() + kTagSize);
    sealed.append(dump);
    appendTag(sealed, sipHash(sealKey(), dump));
    return sealed;
}

std::optional<std::string_view> unsealDump(std::string_view bytes) {
    // Without this the subtraction below would wrap for short input; a lone tag holds no dump
    // either.
    if (bytes.size() <= kTagSize)
        return std::nullopt;
    const std::string_view dump = bytes.substr(0, bytes.size() - kTagSize);
    std::string expected;
    appendTag(expected, sipHash(sealKey(), dump));
    if (bytes.substr(dump.size()) != expected)
        return std::nullopt;
    // The view points into the caller's bytes, which must outlive it.
    return dump;
}

int loadChunk(lua_State* L, std::string_view bytes, const char* name, const char* mode) {
    const char* const modes = mode ? mode : "bt";
    // Lua's own check of the mode, with its message, for a chunk of a kind
    // the mode refuses.
    if (!isBinary(bytes) || !std::strchr(modes, 'b'))
        return luaL_loadbufferx(L, bytes.data(), bytes.size(), name, modes);
    const std::optional<std::string_view> dump = unsealDump(bytes);
    if (!dump) {
        // Message on the stack plus error code, just as luaL_loadbufferx fails, so callers handle
        // both alike.
        lua_pushstring(L, kUnsealedChunk);
        return LUA_ERRSYNTAX;
    }
    return luaL_loadbufferx(L, dump->data(), dump->size(), name, "b");
}

// Dumps the function on top of L's stack and leaves it there; on false, `out` is unchanged.
bool dumpSealed(lua_State* L, bool strip, std::string* out) {
    std::string dump;
    if (lua_dump(L, &appendDumped, &dump, strip ? 1 : 0) != 0)
        return false;
    *out = sealDump(dump);
    return true;
}

}  // namespace base
