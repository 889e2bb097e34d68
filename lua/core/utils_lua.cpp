/*
 * Gives scripts number formatting, serialising, UUID and character splitting, path expansion and
 * checksums. The functions in the utils namespace are plain C++ and know nothing of Lua; the
 * wrappers after them read and check the arguments on the Lua stack, do the call and push the
 * result. Texts go in and out by pointer and length, so zero bytes inside them survive. Nothing is
 * remembered from one call to the next. installOxyUtils enters the wrappers into one table,
 * together with JSON functions that are bound as they are.
 */
#include "lua/core/utils_lua.h"

#include <lua.hpp>

#include <cmath>
#include <stdexcept>

#include "base/murmur_hash.h"
#include "base/script_paths.h"
#include "lua/kit/raw_api.h"
#include "lua/script/json_lua.h"
#include "lua/script/lua_serializer.h"
#include "lua/world/bind_module.h"
#include "lua/world/lua_context.h"

namespace lua::core {
namespace utils {
namespace {

// The largest magnitude whose scaled form still fits the 64-bit integer
// arithmetic below, with room for the rounding step.
constexpr double kLargestScaled = 9.0e18;

// Counts from the right end, so the first group may be shorter than three. For 1234567 and ",", L
// is 7 and separators go before positions 1 and 4: "1,234,567".
std::string groupedDigits(uint64_t value, std::string_view groupSeparator) {
    const std::string digits = std::to_string(value);
    std::string text;
    // An upper bound: six digits reserve room for two separators and use one.
    text.reserve(digits.size() + (digits.size() / 3) * groupSeparator.size());
    const size_t length = digits.size();
    for (size_t i = 0; i < length; ++i) {
        // A separator before every position L-3, L-6, ... above 0.
        if (i > 0 && (length - i) % 3 == 0)
            text.append(groupSeparator);
        text.push_back(digits[i]);
    }
    return text;
}

}  // namespace

// Scales the magnitude so that the wanted place becomes the units, rounds there, then continues in
// integers. 1234.5 with 2 digits, half up: 123450 + 0.5 is cut to 123450, which splits into 1234
// and 50. 1250 with -2 digits: 12.5 + 0.5 gives 13, and 13 * 100 is 1300; without half up it is
// 1200.
std::string fmtNumber(double value, std::string_view decimalSeparator, std::string_view groupSeparator, int digits,
                      bool keepZeroFraction, bool roundHalfUp) {
    // 10^10 and beyond do not fit the 32-bit scale.
    if (digits < -9 || digits > 9)
        throw std::invalid_argument("bad digits");
    // Must come before the size test: NaN compares false with everything, would pass that test and
    // reach an integer conversion that is undefined for it.
    if (!std::isfinite(value))
        throw std::invalid_argument("bad number");
    // Negative values round like their magnitude; the rounding step alone
    // would move them toward zero by one unit.
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);

    // At most 10^9 after the loop, which a double holds exactly.
    uint64_t scale = 1;
    for (int i = 0; i < std::abs(digits); ++i)
        scale *= 10;
    double x = digits >= 0 ? magnitude * double(scale) : magnitude / double(scale);
    // The small nudge repairs products that land just under a whole number: 0.29 * 100 is
    // 28.999999999999996 as a double and would be cut to 28 instead of 29.
    x += roundHalfUp ? 0.5 : 0.000001;
    // Tested after the rounding step, so that the value converted on the next line is the one that
    // was checked.
    if (x >= kLargestScaled)
        throw std::invalid_argument("bad number");
    const auto t = static_cast<uint64_t>(x);

    uint64_t integerPart = 0;
    uint64_t fraction = 0;
    if (digits > 0) {
        integerPart = t / scale;
        fraction = t % scale;
    } else {
        // Multiplying back could wrap around 64 bits, so the limit is divided by the scale first.
        // With -9 digits, t may be at most 9000000000.
        if (t > uint64_t(kLargestScaled) / scale)
            throw std::invalid_argument("bad number");
        integerPart = t * scale;
    }

    std::string text;
    // The sign is decided after rounding, so that no "-0" appears: -0.004 with 2 digits, half up,
    // leaves both parts 0 and gives "0".
    if (negative && (integerPart != 0 || fraction != 0))
        text.push_back('-');
    text += groupedDigits(integerPart, groupSeparator);
    if (digits > 0 && (fraction != 0 || keepZeroFraction)) {
        std::string fractionText = std::to_string(fraction);
        // Restores the zeros that the integer form lost: 1.05 with 2 digits has the fraction 5,
        // which must read "05", or the text would say 1.5. The min keeps the unsigned subtraction
        // from wrapping.
        fractionText.insert(0, size_t(digits) - std::min(fractionText.size(), size_t(digits)), '0');
        text.append(decimalSeparator);
        text += fractionText;
    }
    return text;
}

// Keeps the bytes in the order given; no field is swapped for byte order.
std::optional<std::string> binToUuid(std::string_view bytes) {
    if (bytes.size() != 16)
        return std::nullopt;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    // 32 digits and 4 dashes.
    text.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        // char may be signed; without the cast a byte from 0x80 up would give a negative index
        // into kHex.
        const auto byte = static_cast<unsigned char>(bytes[i]);
        text.push_back(kHex[byte >> 4]);
        text.push_back(kHex[byte & 0x0F]);
    }
    return text;
}

// Joining the pieces in order gives the text back byte for byte; continuation bytes are not
// checked.
std::vector<std::string> splitUtf8Characters(std::string_view text) {
    // The engine's step, bounded by the Lua string's length rather than by
    // a terminator, so that a zero byte inside the text is a character of
    // its own instead of the end of the text.
    std::vector<std::string> characters;
    size_t position = 0;
    while (position < text.size()) {
        const auto lead = static_cast<unsigned char>(text[position]);
        size_t length = 1;
        // The three-byte test must come first, because a lead such as 0xE2 also passes the
        // two-byte test.
        if ((lead & 0xE0) == 0xE0)
            length = 3;
        else if ((lead & 0xC0) == 0xC0)
            length = 2;
        // A lead byte near the end may ask for more than is left; the cut keeps position from
        // passing the size.
        length = std::min(length, text.size() - position);
        characters.emplace_back(text.substr(position, length));
        position += length;
    }
    return characters;
}

// With no final step, a result can serve as the initial value for the next part of longer data.
// The single byte 0x01 from 0 moves up to 0x80 in seven shifts, and the eighth gives 0x07.
uint8_t crc8(std::string_view data, uint8_t initial) {
    uint8_t crc = initial;
    for (const char c : data) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80) ? static_cast<uint8_t>((crc << 1) ^ 0x07) : static_cast<uint8_t>(crc << 1);
    }
    return crc;
}

uint16_t crc16CcittFalse(std::string_view data, uint16_t initial) {
    uint16_t crc = initial;
    for (const char c : data) {
        // The byte enters at the top half, since bits leave from the top. 0x01 from 0 starts as
        // 0x0100, reaches 0x8000 after seven shifts and ends as 0x1021.
        crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

}  // namespace utils

namespace {

int fmtNumberLua(lua_State* L) {
    const double value = luaL_checknumber(L, 1);
    const std::string_view decimalSeparator = LuaIntf::checkText(L, 2);
    const std::string_view groupSeparator = LuaIntf::checkText(L, 3);
    const lua_Integer digits = luaL_checkinteger(L, 4);
    // Left out, both flags read as false: a zero fraction is dropped and the number is truncated.
    const bool keepZeroFraction = lua_toboolean(L, 5) != 0;
    const bool roundHalfUp = lua_toboolean(L, 6) != 0;
    if (digits < -9 || digits > 9)  // also keeps the narrowing below exact
        luaL_argerror(L, 4, "bad digits");
    const std::string text =
        utils::fmtNumber(value, decimalSeparator, groupSeparator, int(digits), keepZeroFraction, roundHalfUp);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int serialToStrLua(lua_State* L) {
    // Lenient: what the encoding cannot hold is written as nil.
    const std::string bytes = qm2::serializeLua(L, 1, true);
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

// A text that does not read as a value is the argument's fault: Lua's
// argument error with the reader's "unserialize error ..." text.
int serialFromStrLua(lua_State* L) {
    const std::string_view data = LuaIntf::checkText(L, 1);
    std::string refused;
    try {
        qm2::unserializeLuaPush(L, data);
        return 1;
    } catch (const std::runtime_error& error) {
        // The text is copied because it dies with the exception, and the Lua error is raised only
        // after the handler has ended.
        refused = error.what();
    }
    return luaL_argerror(L, 1, refused.c_str());
}

// Returns no value for a length other than 16, which a script sees as nil rather than an error.
int binToUuidLua(lua_State* L) {
    const auto text = utils::binToUuid(LuaIntf::checkText(L, 1));
    if (!text)
        return 0;
    lua_pushlstring(L, text->data(), text->size());
    return 1;
}

int utf8toTableLua(lua_State* L) {
    const auto characters = utils::splitUtf8Characters(LuaIntf::checkText(L, 1));
    lua_createtable(L, int(characters.size()), 0);
    lua_Integer key = 1;
    for (const std::string& character : characters) {
        lua_pushlstring(L, character.data(), character.size());
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

int expandFileLua(lua_State* L) {
    const std::string_view path = LuaIntf::checkText(L, 1);
    const lua_Integer level = luaL_checkinteger(L, 2);
    // Keeps the narrowing to int below exact.
    if (level < 0 || level > INT32_MAX)
        luaL_argerror(L, 2, "bad level");
    const std::string resolved = luaUnit::resolvePath(L, std::string(path), true, int(level));
    lua_pushlstring(L, resolved.data(), resolved.size());
    return 1;
}

// Seeds and initial values: integral numbers, of which the low bits count.
lua_Integer optionalInteger(lua_State* L, int index) { return luaL_optinteger(L, index, 0); }

int murmurHash3Lua(lua_State* L) {
    const std::string_view data = LuaIntf::checkText(L, 1);
    const auto seed = static_cast<uint32_t>(optionalInteger(L, 2));
    // The hash function takes its length as an int.
    if (data.size() > size_t(INT32_MAX))
        luaL_argerror(L, 1, "data too long");
    uint32_t hash = 0;
    base::MurmurHash3_x86_32(data.data(), int(data.size()), seed, &hash);
    // Widened from unsigned, so the script gets 0 to 4294967295 and no negative number. A seed of
    // -1 likewise counts as 0xFFFFFFFF.
    lua_pushinteger(L, lua_Integer(hash));
    return 1;
}

int crc8Lua(lua_State* L) {
    const std::string_view data = LuaIntf::checkText(L, 1);
    // Only the low eight bits count: 0x1FF starts like 0xFF.
    const auto initial = static_cast<uint8_t>(optionalInteger(L, 2));
    lua_pushinteger(L, utils::crc8(data, initial));
    return 1;
}

int crc16Lua(lua_State* L) {
    const std::string_view data = LuaIntf::checkText(L, 1);
    // The start is 0 when left out; for CRC-16/CCITT-FALSE the script passes 0xFFFF itself.
    const auto initial = static_cast<uint16_t>(optionalInteger(L, 2));
    lua_pushinteger(L, utils::crc16CcittFalse(data, initial));
    return 1;
}

}  // namespace

// The context stays unnamed because each wrapper gets its Lua state from the call.
void installOxyUtils(luaUnit::LuaContext&, const LuaIntf::LuaRef& oxy) {
    LuaIntf::LuaRef module = luaUnit::bindModule(oxy, "utils");
    module.rawsetFunction("fmtNumber", &fmtNumberLua);
    module.rawsetFunction("serialToStr", &serialToStrLua);
    module.rawsetFunction("serialFromStr", &serialFromStrLua);
    module.rawsetFunction("bin_to_uuid", &binToUuidLua);
    module.rawsetFunction("toJSON", &qm2::luaToJSON);
    module.rawsetFunction("fromJSON", &qm2::luaFromJSON);
    module.rawsetFunction("json_pretty", &qm2::luaJsonPretty);
    module.rawsetFunction("utf8toTable", &utf8toTableLua);
    module.rawsetFunction("expandFile", &expandFileLua);
    module.rawsetFunction("murmurHash3", &murmurHash3Lua);
    module.rawsetFunction("crc8", &crc8Lua);
    module.rawsetFunction("crc16_CCITTFALSE", &crc16Lua);
}

}  // namespace lua::core
