/*
 * Puts the byte-string functions of script/crypto.h into the Lua table crypto. Each wrapper runs
 * inside guardedCall, reads its arguments, calls one function and passes the outcome to a push
 * helper that fixes how failure looks to the script. Decoders and digests give no value on
 * failure, while ciphers give nil and a message. Opening the module finds or makes the global
 * table, then fills it with the functions and the padding constants.
 */
#include "lua/script/crypto_lua.h"

#include "lua/kit/raw_api.h"
#include "lua/script/lua_support.h"
#include "script/crypto.h"

#include <climits>
#include <string_view>

namespace crypto {
namespace {

// The length is passed along because digests and ciphertext may hold NUL bytes, at which
// lua_pushstring would stop. The 1 is the count of results that the wrappers return to Lua.
int pushBytes(lua_State* L, const std::string& bytes) {
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

// Nothing at all when absent: the caller sees nil.
int pushOptional(lua_State* L, const std::optional<std::string>& bytes) {
    // A present but empty string is still pushed as "", so a script can tell an empty result from
    // a failed one.
    return bytes ? pushBytes(L, *bytes) : 0;
}

// Scripts can test the first result alone: an empty plaintext comes back as "", which is true in
// Lua, and only a failure gives nil.
int pushCipher(lua_State* L, const CipherResult& result) {
    if (result.ok)
        return pushBytes(L, result.bytes);
    lua_pushnil(L);
    lua_pushlstring(L, result.message.data(), result.message.size());
    return 2;
}

// Absent or nil means the default; otherwise Lua truth (0 keeps hexadecimal).
bool optionalFlag(lua_State* L, int index, bool fallback) {
    return lua_isnoneornil(L, index) ? fallback : lua_toboolean(L, index) != 0;
}

int optionalPadding(lua_State* L, int index) {
    if (lua_isnoneornil(L, index))
        return RSA_PKCS1_OAEP_PADDING;
    // OpenSSL takes the mode as an int; a wider value names no mode and must
    // not be cut down to one that happens to exist.
    const lua_Integer padding = luaL_checkinteger(L, index);
    // The range is checked before the cast: 4294967300 would otherwise be cut to 4, the value of
    // RSA_PKCS1_OAEP_PADDING. A number within range that names no mode is passed on to the cipher
    // function.
    luaL_argcheck(L, padding >= INT_MIN && padding <= INT_MAX, index, "out of range");
    return static_cast<int>(padding);
}

int luaToBase64(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) { return pushBytes(L, toBase64(LuaIntf::checkText(L, 1))); });
}
int luaFromBase64(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) { return pushOptional(L, fromBase64(LuaIntf::checkText(L, 1))); });
}
int luaSumSha256(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        std::string_view data = LuaIntf::checkText(L, 1);
        // The flag chooses hexadecimal and is on by default: 64 digits for SHA-256, or 32 raw
        // bytes when a script passes false.
        return pushOptional(L, sumSha256(data, optionalFlag(L, 2, true)));
    });
}
int luaSumMd5(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        std::string_view data = LuaIntf::checkText(L, 1);
        return pushOptional(L, sumMd5(data, optionalFlag(L, 2, true)));
    });
}
int luaToHex(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) { return pushBytes(L, toHex(LuaIntf::checkText(L, 1))); });
}
int luaFromHex(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) { return pushOptional(L, fromHex(LuaIntf::checkText(L, 1))); });
}
int luaRsaEncrypt(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        std::string_view key = LuaIntf::checkText(L, 1), data = LuaIntf::checkText(L, 2);
        // The padding is read before the cipher is called, so a bad third argument raises an error
        // before any encryption starts.
        return pushCipher(L, rsaEncrypt(key, data, optionalPadding(L, 3)));
    });
}
int luaRsaDecrypt(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        std::string_view key = LuaIntf::checkText(L, 1), data = LuaIntf::checkText(L, 2);
        // The default padding is the same as in rsaEncrypt, so leaving it out on both sides
        // matches; data encrypted with another mode needs that mode named here.
        return pushCipher(L, rsaDecrypt(key, data, optionalPadding(L, 3)));
    });
}
int luaAesCbcEncrypt(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        std::string_view key = LuaIntf::checkText(L, 1), data = LuaIntf::checkText(L, 2);
        // Only the key and the data are read; further arguments are ignored.
        return pushCipher(L, aesCbcEncrypt(key, data));
    });
}
int luaAesCbcDecrypt(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        std::string_view key = LuaIntf::checkText(L, 1), data = LuaIntf::checkText(L, 2);
        return pushCipher(L, aesCbcDecrypt(key, data));
    });
}

const script_lua::Constant kPaddings[] = {
    {"RSA_PKCS1_PADDING", RSA_PKCS1_PADDING},   {"RSA_SSLV23_PADDING", RSA_SSLV23_PADDING},
    {"RSA_NO_PADDING", RSA_NO_PADDING},         {"RSA_PKCS1_OAEP_PADDING", RSA_PKCS1_OAEP_PADDING},
    {"RSA_X931_PADDING", RSA_X931_PADDING},
};

}  // namespace

// The null pair must stay last, as luaL_setfuncs stops there. The table sits outside the unnamed
// namespace because the header declares it for other users.
const luaL_Reg kLuaFunctions[] = {
    {"toBase64", luaToBase64},
    {"fromBase64", luaFromBase64},
    {"sum_sha256", luaSumSha256},
    {"sum_md5", luaSumMd5},
    {"to_hex", luaToHex},
    {"from_hex", luaFromHex},
    {"rsaEncrypt", luaRsaEncrypt},
    {"rsaDecrypt", luaRsaDecrypt},
    {"aesCbcEncrypt", luaAesCbcEncrypt},
    {"aesCbcDecrypt", luaAesCbcDecrypt},
    {nullptr, nullptr},
};

void fillLuaModule(lua_State* L, int table) {
    // A relative index such as the -1 from openCryptoModule would mean another slot after the next
    // push, so it is made absolute first.
    table = lua_absindex(L, table);
    // luaL_setfuncs fills the table on top of the stack, hence the copy, which is popped
    // afterwards to leave the stack as it was.
    lua_pushvalue(L, table);
    luaL_setfuncs(L, kLuaFunctions, 0);
    lua_pop(L, 1);
    script_lua::setReadOnlyConstants(L, table, "module<crypto>", kPaddings, sizeof kPaddings / sizeof kPaddings[0]);
}

int openCryptoModule(lua_State* L) {
    // An existing table is reused, so its other members stay. Any other value, nil included, has
    // been pushed too and must be popped before the new table replaces it.
    if (lua_getglobal(L, "crypto") != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_newtable(L);
        // lua_setglobal pops what it stores, so a second reference is pushed to keep the table as
        // the result.
        lua_pushvalue(L, -1);
        lua_setglobal(L, "crypto");
    }
    fillLuaModule(L, -1);
    return 1;
}

}  // namespace crypto
