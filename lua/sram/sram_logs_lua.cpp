// The event ring, the error log and the error states of sram.
#include <vector>

#include "board/memory/error_states.h"
#include "lua/kit/raw_api.h"
#include "lua/sram/sram_hold.h"
#include "lua/sram/event_kind_names.h"
#include "lua/sram/sram_lua.h"

namespace lua::sram {

namespace {

// An array of {n, d, i, v}, oldest first.
int pushLog(lua_State* L, const std::vector<board::LogEntry>& entries) {
    // The entries are a copy taken under the memory's lock. The tables are built after the hold
    // has ended, so Lua's allocations do not keep the lock.
    lua_createtable(L, static_cast<int>(entries.size()), 0);
    lua_Integer index = 1;
    for (const board::LogEntry& e : entries) {
        lua_createtable(L, 0, 4);
        LuaIntf::setField(L, "n", e.number);
        LuaIntf::setField(L, "d", e.unixTime);
        LuaIntf::setField(L, "i", e.kind);
        LuaIntf::setField(L, "v", e.value);
        // Takes the entry's table off the stack, which leaves the array on top for the next one.
        // The first entry gets index 1, where ipairs starts.
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

int logEvents(lua_State* L) {
    return pushLog(L, answerUnderLock([](board::XMemory& m) { return m.eventLog(); }));
}

int logErrors(lua_State* L) {
    return pushLog(L, answerUnderLock([](board::XMemory& m) { return m.errorLog(); }));
}

int logEventName(lua_State* L) {
    const auto kind = static_cast<int32_t>(luaL_checkinteger(L, 1));
    // A kind without a name, such as 0 or 3, gives nil.
    LuaIntf::pushStringOrNil(L, eventKindName(kind));
    return 1;
}

// false; or the code, with its name when the code has one.
int getErrorState(lua_State* L) {
    // An empty optional means no error to report and becomes false; a code without a name comes
    // back as a single result.
    const std::optional<uint8_t> code = answerUnderLock([](board::XMemory& m) { return m.reportedError(); });
    if (!code) {
        lua_pushboolean(L, false);
        return 1;
    }
    lua_pushinteger(L, *code);
    if (const char* name = board::errorStateName(*code)) {
        lua_pushstring(L, name);
        return 2;
    }
    return 1;
}

}  // namespace

// clearErrorState raises nothing when its save is refused: a script learns of that by asking
// getErrorState afterwards.
void bindLogs(LuaIntf::Module& sram) {
    sram.addFunction("logEvents", &logEvents)
        .addFunction("logEventName", &logEventName)
        .addFunction("logErrors", &logErrors)
        .addFunction("getErrorState", &getErrorState)
        .addFunction("clearErrorState", [] { changeReportedByMemory([](board::XMemory& m) { m.clearErrorStates(); }); });
}

}  // namespace lua::sram
