// The credit functions and the balances of sram.
#include "lua/sram/sram_hold.h"
#include "lua/sram/sram_arguments.h"
#include "lua/sram/sram_lua.h"

namespace lua::sram {

// Amount and Source parameters are converted while the binding gathers the arguments, so a refused
// one raises before the function's body reaches the memory. An amount of 4294967296 is refused,
// while a source of 258 is taken as 2, its low 8 bits.
void bindCredit(LuaIntf::Module& sram) {
    // Balances are widened to lua_Integer, so a large one does not turn negative in the script.
    sram.addFunction("getCredit", [] { return lua_Integer(memory().getCredit()); })
        .addFunction("loaded", [] { return memory().isInitialised(); })
        .addFunction("setCredit", [](Amount a, Source s) { return memory().setCredit(a.value, s.value); })
        .addFunction("incCredit", [](Amount a, Source s) { return memory().incCredit(a.value, s.value); })
        .addFunction("canCreditInc", [](Amount a, Source s) { return memory().canCreditInc(a.value, s.value); })
        .addFunction("decCredit", [](Amount a, Source s) { return memory().decCredit(a.value, s.value); })
        .addFunction("getInsurance", [] { return lua_Integer(memory().getInsurance()); })
        .addFunction("getBonus", [] { return lua_Integer(memory().getBonus()); })
        .addFunction("getBank", [] { return lua_Integer(memory().getBank()); });
}

}  // namespace lua::sram
