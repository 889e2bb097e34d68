// The kiosk credit of sram: sending a change, asking whether a query is under
// way, sending the open transfer again, and the two kiosk error states.
#include <cstdlib>
#include <string_view>

#include "board/kiosk/kiosk_credit.h"
#include "board/memory/error_states.h"
#include "lua/sram/sram_hold.h"
#include "lua/sram/sram_lua.h"

namespace lua::sram {

namespace {

using board::TCreditFrom;

struct KioskChange {
    uint32_t in = 0, out = 0;
    TCreditFrom source = TCreditFrom::Key;
};

// A whole number n is credit in (n >= 0) or out (n < 0) of |n|, at most
// 4294967295 ("out_all"'s amount): a larger one is refused, as the other
// credit functions refuse it, since its low 32 bits would send another sum;
// "out_all" is all credit out; "register" the empty transfer.
KioskChange checkKioskChange(lua_State* L) {
    switch (lua_type(L, 1)) {
        case LUA_TNUMBER: {
            const lua_Integer n = luaL_checkinteger(L, 1);
            if (n < -lua_Integer{UINT32_MAX} || n > lua_Integer{UINT32_MAX})
                luaL_argerror(L, 1, "bad parameter: 'amount'");
            if (n >= 0)
                return {static_cast<uint32_t>(n), 0};
            return {0, static_cast<uint32_t>(-n)};
        }
        case LUA_TSTRING: {
            const std::string_view text = lua_tostring(L, 1);
            if (text == "out_all")
                return {0, 0xFFFFFFFF};
            if (text == "register")
                return {0, 0, TCreditFrom::Empty};
            luaL_argerror(L, 1, "wrong arg str");
            std::abort();  // luaL_argerror does not return
        }
        default:
            luaL_argerror(L, 1, "wrong arg type");
            std::abort();  // luaL_argerror does not return
    }
}

board::TKioskCredit& kiosk() {
    board::checkVltCreditCreate();
    return *board::TKioskCredit::instance();
}

// true, 0 sent; false, 1 a query is under way; false, 2 refused.
int sendCreditVLT(lua_State* L) {
    const KioskChange change = checkKioskChange(L);
    board::TKioskCredit& credit = kiosk();
    int code = 1;
    if (!credit.isBusy())
        code = credit.SendChanges(change.in, change.out, change.source) ? 0 : 2;
    lua_pushboolean(L, code == 0);
    lua_pushinteger(L, code);
    return 2;
}

bool isErrorCreditVLT() {
    kiosk();
    board::XMemoryLock hold(false);
    return memory().isErrorState(board::kErrorKioskSendIn) || memory().isErrorState(board::kErrorKioskSendOut);
}

void clrErrorCreditVLT() {
    kiosk();
    underLock(true, [](board::XMemory& m) {
        m.clearErrorState(board::kErrorKioskSendIn);
        m.clearErrorState(board::kErrorKioskSendOut);
    });
}

}  // namespace

void bindKiosk(LuaIntf::Module& sram) {
    sram.addFunction("sendCreditVLT", &sendCreditVLT)
        .addFunction("busyCreditVLT", [] { return kiosk().isBusy(); })
        .addFunction("checkCreditVLT", [] { return lua_Integer(kiosk().SendWaited()); })
        .addFunction("isErrorCreditVLT", &isErrorCreditVLT)
        .addFunction("clrErrorCreditVLT", &clrErrorCreditVLT);
}

}  // namespace lua::sram
