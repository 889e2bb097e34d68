// The meter reports, the lifetime meters and the counters of sram.
#include <vector>

#include "lua/kit/raw_api.h"
#include "lua/sram/sram_hold.h"
#include "lua/sram/sram_lua.h"

namespace lua::sram {

namespace {

// {name = {v =, c =, t =}, ...}: a count and a time only where the meter has one.
int pushMeterReport(lua_State* L, board::MeterBlock block) {
    const std::vector<board::MeterEntry> report =
        answerUnderLock([block](board::XMemory& m) { return m.meterReport(block); });
    lua_createtable(L, 0, static_cast<int>(report.size()));
    for (const board::MeterEntry& meter : report) {
        lua_createtable(L, 0, 3);
        LuaIntf::setField(L, "v", meter.value);
        if (meter.count)
            LuaIntf::setField(L, "c", *meter.count);
        if (meter.unixTime)
            LuaIntf::setField(L, "t", *meter.unixTime);
        lua_setfield(L, -2, meter.name);
    }
    return 1;
}

int getMeters(lua_State* L) {
    const board::LifetimeMeters m = answerUnderLock([](board::XMemory& memory) { return memory.lifetimeMeters(); });
    lua_createtable(L, 0, 6);
    LuaIntf::setField(L, "eeprom_in", m.eepromIn);
    LuaIntf::setField(L, "eeprom_out", m.eepromOut);
    LuaIntf::setField(L, "jackpot_in", m.jackpotIn);
    LuaIntf::setField(L, "jackpot_out", m.jackpotOut);
    LuaIntf::setField(L, "meter_left_in", m.meterLeftIn);
    LuaIntf::setField(L, "meter_left_out", m.meterLeftOut);
    return 1;
}

// The nine counters of the credit region, in their order there: the second
// to fifth are the pulses still to go out on the four electromechanical
// meters.
constexpr const char* kCounterNames[] = {
    "counter1",       "meter_left_in", "meter_left_out", "meter_left_bet", "meter_left_win",
    "counter6",       "counter7",      "counter8",       "counter9",
};

int getCounters(lua_State* L) {
    const auto counters = underLock(false, [](board::XMemory& m) { return m.counters(); });
    static_assert(std::size(kCounterNames) == std::tuple_size_v<decltype(counters)>);
    lua_createtable(L, 0, static_cast<int>(counters.size()));
    for (size_t i = 0; i < counters.size(); ++i)
        LuaIntf::setField(L, kCounterNames[i], counters[i]);
    return 1;
}

}  // namespace

void bindMeters(LuaIntf::Module& sram) {
    sram.addFunction("statAdmin", [](lua_State* L) -> int { return pushMeterReport(L, board::MeterBlock::Admin); })
        .addFunction("statAdminClear", [] { underLock(true, [](board::XMemory& m) { m.clearAdminMeters(); }); })
        .addFunction("statOwner", [](lua_State* L) -> int { return pushMeterReport(L, board::MeterBlock::Owner); })
        .addFunction("getMeters", &getMeters)
        .addFunction("getCounters", &getCounters);
}

}  // namespace lua::sram
