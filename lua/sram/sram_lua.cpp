/*
 * Builds the global table sram when the world sets up its classes. One module is opened on the
 * world's Lua state and handed by reference to each bind function, which adds its own part to it.
 * The credit source constants go into a nested table, CreditFrom.
 */
#include "lua/sram/sram_lua.h"

#include "board/memory/credit_from.h"

namespace lua::sram {

namespace {

using board::TCreditFrom;

void bindCreditFrom(LuaIntf::Module& sram) {
    const struct {
        const char* name;
        TCreditFrom value;
    } sources[] = {
        {"win", TCreditFrom::Win},
        {"bet", TCreditFrom::Bet},
        {"key", TCreditFrom::Key},
        {"coin_a", TCreditFrom::CoinA},
        {"coin_b", TCreditFrom::CoinB},
        {"hopper", TCreditFrom::Hopper},
        {"computer", TCreditFrom::Computer},
        {"jackpot", TCreditFrom::Jackpot},
        {"bonus", TCreditFrom::Bonus},
        {"coin_c", TCreditFrom::CoinC},
        {"coin_d", TCreditFrom::CoinD},
        {"bank", TCreditFrom::Bank},
        {"bill", TCreditFrom::Bill},
        {"bill_ticket", TCreditFrom::BillTicket},
        {"print_ticket", TCreditFrom::PrintTicket},
        {"server", TCreditFrom::Server},
        {"login", TCreditFrom::Login},
        {"insurance", TCreditFrom::Insurance},
        // 18, the kiosk credit's empty transfer, is taken but not named.
    };
    LuaIntf::Module creditFrom = sram.beginModule("CreditFrom");
    // The constants are plain integers: a script passes one back as the source argument, where
    // checkSource turns it into the enum again.
    for (const auto& source : sources)
        creditFrom.addConstant(source.name, static_cast<lua_Integer>(source.value));
}

}  // namespace

void SramClass::init() {
    LuaIntf::Module sram = LuaIntf::LuaBinding(state).beginModule("sram");
    bindCreditFrom(sram);
    bindCredit(sram);
    bindLogs(sram);
    // A new part of sram needs its bind function declared in the header and called here.
    bindMeters(sram);
    bindTouchCalibration(sram);
    bindKiosk(sram);
    bindSettings(sram);
}

}  // namespace lua::sram
