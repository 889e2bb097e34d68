/*
 * Implements oxy.getTimeUTC and the oxy.time functions on top of the C library's calendar calls.
 * Reading functions take an optional epoch time, break it down as local time or UTC, and return
 * either text or a table of fields. Setting the clock and asking for the server time go through
 * two replaceable functions, which are shared by all worlds of the process and guarded by one
 * mutex. Where set_time or server has no result, it returns no value, which a script sees as nil.
 */
#include "lua/events/time_lua.h"

#include <sys/time.h>

#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "engine/core/engine_time.h"
#include "engine/core/log.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/bind_module.h"
#include "script/clock.h"

namespace lua::events::time_functions {
namespace {

// Script threads call the time functions too: the seams are read under a lock.
std::mutex gSeamMutex;
// Both start empty: set_time then uses setClockBySystem, and server returns nothing.
SystemClockSetter gClockSetter;
ServerTimeSource gServerTime;

bool setClockBySystem(int64_t seconds) {
    timeval value{};
    value.tv_sec = static_cast<time_t>(seconds);
    value.tv_usec = 0;
    return settimeofday(&value, nullptr) == 0;
}

// The optional time argument: absent or nil is now.
std::time_t timeArgument(lua_State* L, int index) {
    if (lua_isnoneornil(L, index))
        return std::time(nullptr);
    return static_cast<std::time_t>(luaL_checkinteger(L, index));
}

// Fills the fields for either zone. luaL_error does not return, so a caller only ever sees a
// complete result; a time whose year does not fit the fields ends in that error.
std::tm breakDown(lua_State* L, std::time_t t, bool local) {
    std::tm fields{};
    const bool ok = local ? localtime_r(&t, &fields) != nullptr : gmtime_r(&t, &fields) != nullptr;
    if (!ok)
        luaL_error(L, "time %I is out of range", static_cast<lua_Integer>(t));
    return fields;
}

// Takes the time first and the format second, so formatting the present moment needs an explicit
// nil: toStringUTC(nil, "%H:%M"). strftime stops at the first zero byte of the format.
int toStringAt(lua_State* L, bool local) {
    const std::time_t t = timeArgument(L, 1);
    size_t length = 0;
    const char* format = luaL_checklstring(L, 2, &length);
    const std::tm fields = breakDown(L, t, local);
    const std::string text = formatTime(fields, std::string(format, length));
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int calendarAt(lua_State* L, bool local) {
    const std::tm fields = breakDown(L, timeArgument(L, 1), local);
    lua_createtable(L, 0, 9);
    // The year is made a full one, but the month keeps the count from 0 of std::tm: 5 January 2024
    // gives year 2024, mon 0, mday 5. Add 1 to mon before handing it to set_time. An unknown
    // daylight saving state (negative) is reported as 0.
    const std::pair<const char*, lua_Integer> entries[] = {
        {"sec", fields.tm_sec},   {"min", fields.tm_min},           {"hour", fields.tm_hour},
        {"mday", fields.tm_mday}, {"mon", fields.tm_mon},           {"year", lua_Integer(fields.tm_year) + 1900},
        {"wday", fields.tm_wday}, {"yday", fields.tm_yday},         {"isdst", fields.tm_isdst > 0 ? 1 : 0},
    };
    for (const auto& [key, value] : entries) {
        lua_pushinteger(L, value);
        lua_setfield(L, -2, key);
    }
    return 1;
}

// Text for the log line; a time that cannot be broken down is written as its plain number, so
// logging never fails on it.
std::string describe(std::time_t t) {
    std::tm fields{};
    if (!localtime_r(&t, &fields))
        return std::to_string(static_cast<long long>(t));
    return formatTime(fields, "%Y-%m-%d %H:%M:%S %Z");
}

int setTime(lua_State* L) {
    int value[6];
    for (int i = 0; i < 6; ++i)
        value[i] = static_cast<int>(luaL_checkinteger(L, i + 1));
    std::time_t wanted = 0;
    if (!localTimeToEpoch(value[0], value[1], value[2], value[3], value[4], value[5], &wanted))
        return 0;
    // The function is copied under the lock and called after it is released, so a slow setter
    // holds up no other thread and may itself replace the seam without a deadlock.
    SystemClockSetter setter;
    {
        std::lock_guard<std::mutex> lock(gSeamMutex);
        setter = gClockSetter;
    }
    // Must be read before the change, or the log would show the new time twice.
    const std::time_t before = std::time(nullptr);
    const bool accepted = setter ? setter(static_cast<int64_t>(wanted)) : setClockBySystem(wanted);
    // A clock change moves every timestamp of the terminal: it is always logged.
    engine::log::messageLine("set_time: " + describe(before) + " -> " + describe(wanted) +
                             (accepted ? "" : " (refused by the system)"));
    if (!accepted)
        return 0;
    lua_pushboolean(L, 1);
    return 1;
}

int serverTime(lua_State* L) {
    ServerTimeSource source;
    {
        std::lock_guard<std::mutex> lock(gSeamMutex);
        source = gServerTime;
    }
    // 0 stands both for a missing source and for a source that knows no time yet.
    const int64_t ms = source ? source() : 0;
    if (ms == 0)
        return 0;
    lua_pushinteger(L, static_cast<lua_Integer>(ms));
    return 1;
}

}  // namespace

void setSystemClockSetter(SystemClockSetter setter) {
    std::lock_guard<std::mutex> lock(gSeamMutex);
    gClockSetter = std::move(setter);
}

void setServerTimeSource(ServerTimeSource source) {
    std::lock_guard<std::mutex> lock(gSeamMutex);
    gServerTime = std::move(source);
}

bool localTimeToEpoch(int year, int month, int day, int hour, int minute, int second, std::time_t* result) {
    // Offsets in 64 bits: the year and month arguments may be any 32-bit values.
    const long long tmYear = static_cast<long long>(year) - 1900;
    // Month 1 becomes 0, as std::tm counts. The smallest 32-bit month would fall below the range
    // of int, hence the check in 64 bits.
    const long long tmMon = static_cast<long long>(month) - 1;
    if (tmYear < INT32_MIN || tmYear > INT32_MAX || tmMon < INT32_MIN)
        return false;
    std::tm fields{};
    fields.tm_year = static_cast<int>(tmYear);
    fields.tm_mon = static_cast<int>(tmMon);
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // Let mktime decide whether daylight saving is in effect, so that valid
    // summer times are accepted.
    fields.tm_isdst = -1;
    // mktime rewrites the fields into a valid date, so the request is kept for comparison. For 31
    // February 2023 it yields 3 March: month 1 became 2 and day 31 became 3, and the date is
    // refused. The daylight saving flag is left out of the comparison because mktime fills it in.
    const std::tm asked = fields;
    const std::time_t converted = std::mktime(&fields);
    // -1 is also the epoch value of the last second before 1970 UTC, so that one moment is refused
    // too.
    if (converted == static_cast<std::time_t>(-1))
        return false;
    if (fields.tm_year != asked.tm_year || fields.tm_mon != asked.tm_mon || fields.tm_mday != asked.tm_mday ||
        fields.tm_hour != asked.tm_hour || fields.tm_min != asked.tm_min || fields.tm_sec != asked.tm_sec)
        return false;
    *result = converted;
    return true;
}

std::string formatTime(const std::tm& fields, const std::string& format) {
    if (format.empty())
        return {};
    // strftime reports 0 both for a too small buffer and for an empty text:
    // grow up to a bound far beyond any sensible format, then give up.
    const size_t limit = 64 * 1024 + format.size() * 256;
    // For "%p" the limit is 65536 + 512 = 66048, so the sizes tried are 256, 1024, 4096, 16384 and
    // 65536.
    for (size_t size = 256; size <= limit; size *= 4) {
        std::vector<char> buffer(size);
        const size_t written = std::strftime(buffer.data(), buffer.size(), format.c_str(), &fields);
        if (written > 0)
            return std::string(buffer.data(), written);
    }
    return {};
}

void install(lua_State* L) {
    LuaIntf::LuaRef oxy = luaUnit::bindModule(LuaIntf::LuaRef::globals(L), "oxy");
    oxy.rawsetFunction("getTimeUTC", [] {
        return static_cast<lua_Number>(engine::getEpochTimeMS() / 1000);
    });
    LuaIntf::LuaRef time = luaUnit::bindModule(oxy, "time");
    time.rawsetFunction("now", [] { return static_cast<lua_Integer>(std::time(nullptr)); });
    time.rawsetFunction("now_ms", [] { return static_cast<lua_Integer>(script::getSystemTimeMs()); });
    time.rawsetFunction("set_time", [](lua_State* S) -> int { return setTime(S); });
    time.rawsetFunction("tick_count", [] { return static_cast<lua_Integer>(script::getTickMs64()); });
    time.rawsetFunction("server", [](lua_State* S) -> int { return serverTime(S); });
    // Local and UTC variants share one body; the flag alone selects the zone.
    time.rawsetFunction("toStringLocal", [](lua_State* S) -> int { return toStringAt(S, true); });
    time.rawsetFunction("toStringUTC", [](lua_State* S) -> int { return toStringAt(S, false); });
    time.rawsetFunction("toLocal", [](lua_State* S) -> int { return calendarAt(S, true); });
    time.rawsetFunction("toUTC", [](lua_State* S) -> int { return calendarAt(S, false); });
}

}  // namespace lua::events::time_functions
