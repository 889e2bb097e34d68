#pragma once
// oxy.utils: number formatting, the Lua value serialiser, JSON, UUID and
// UTF-8 conversions, path expansion and three checksums. The pure parts are
// here as C++ functions; installOxyUtils binds them into a world.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lua/kit/lua_ref.h"

namespace luaUnit {
class LuaContext;
}

namespace lua::core {

namespace utils {

// A number rounded to `digits` places (negative: to tens, hundreds ...),
// with the group separator every three digits of the integer part and the
// decimal separator before a fraction, which is left out when it is 0 unless
// keepZeroFraction. Rounds half up when roundHalfUp, else truncates (after a
// nudge of 0.000001 against binary representation error). A negative value
// is the magnitude's text after "-". Throws std::invalid_argument "bad
// digits" outside -9..9 and "bad number" for a value that is not finite or
// too large for 64-bit integer arithmetic.
std::string fmtNumber(double value, std::string_view decimalSeparator, std::string_view groupSeparator, int digits,
                      bool keepZeroFraction, bool roundHalfUp);

// 16 bytes as 8-4-4-4-12 lower-case hexadecimal digits; nothing otherwise.
std::optional<std::string> binToUuid(std::string_view bytes);

// The characters of the text by the engine's UTF-8 step: a lead byte with its
// top three bits set takes three bytes, with its top two bits set two, any
// other byte one; a sequence cut short by the end takes what remains.
std::vector<std::string> splitUtf8Characters(std::string_view text);

// CRC-8: polynomial 0x07, most significant bit first, no reflection, no final XOR.
uint8_t crc8(std::string_view data, uint8_t initial);
// CRC-16 with polynomial 0x1021, most significant bit first; initial 0xFFFF
// gives CRC-16/CCITT-FALSE.
uint16_t crc16CcittFalse(std::string_view data, uint16_t initial);

}  // namespace utils

// Binds oxy.utils inside the module `oxy`.
void installOxyUtils(luaUnit::LuaContext& context, const LuaIntf::LuaRef& oxy);

}  // namespace lua::core
