#pragma once
// The time functions of every script world (oxy.getTimeUTC and oxy.time.*)
// and the seams behind the two that reach outside the process: setting the
// machine's clock and reading the back-office server's clock.
#include <lua.hpp>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace lua::events::time_functions {

// Sets the system clock to epoch seconds; true when the system accepted it.
// settimeofday by default (which needs a privilege the process may lack).
using SystemClockSetter = std::function<bool(int64_t epochSeconds)>;
// Null restores settimeofday.
void setSystemClockSetter(SystemClockSetter setter);

// The back-office server's clock now in ms, 0 while none is known. The host
// connects the back-office client here; without a source no server time is
// known.
using ServerTimeSource = std::function<int64_t()>;
void setServerTimeSource(ServerTimeSource source);

// set_time's check and conversion: the local time of the six fields (month
// from 1), or nothing when mktime fails or changes any field (an impossible
// date or time). Daylight saving is left for mktime to decide.
bool localTimeToEpoch(int year, int month, int day, int hour, int minute, int second, std::time_t* result);

// strftime into a buffer that grows until the text fits; "" for an empty
// format. A text that stays empty however large the buffer is ("%p" in some
// locales) gives "".
std::string formatTime(const std::tm& fields, const std::string& format);

// Builds oxy.getTimeUTC and oxy.time in the world's state.
void install(lua_State* L);

}  // namespace lua::events::time_functions
