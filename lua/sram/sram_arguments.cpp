#include "lua/sram/sram_arguments.h"

#include <stdexcept>

namespace lua::sram {

Amount checkAmount(lua_State* L, int index) {
    const lua_Integer amount = luaL_checkinteger(L, index);
    // A negative amount or one of 2^32 and more is a script's mistake: taken
    // as its low 32 bits it would book a different sum than the one written.
    if (amount < 0 || amount > lua_Integer(UINT32_MAX))
        throw std::invalid_argument("bad parameter: 'amount'");
    return {static_cast<uint32_t>(amount)};
}

Source checkSource(lua_State* L, int index) {
    const auto from = static_cast<uint8_t>(luaL_checkinteger(L, index) & 0xFF);
    if (from > board::kLastCreditFrom)
        throw std::invalid_argument("bad parameter: 'from'");
    return {static_cast<board::TCreditFrom>(from)};
}

}  // namespace lua::sram
