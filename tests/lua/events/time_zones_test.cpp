// The time functions against the platform's own answers (figures taken from
// Python's time module and GNU date) in three time zones, and set_time
// through its seam, since the tests may not set the machine's clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "lua/events/time_lua.h"
#include "tests/lua/events/world_helpers.h"

namespace {

using events_test::eval;

// Lua snippets call the oxy.time functions, and their results are compared as text with fixed
// figures for several time zones. The zone comes from the TZ environment variable, which is shared
// by the whole process, so an object of this class sets it for one scope and puts the old value
// back at the end. Setting the clock and reading the server's time go through replaceable hooks;
// the tests install their own and reset them to nullptr afterwards.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        // Copied before setenv, which may invalidate the pointer that getenv returned.
        _old = old ? old : "";
        // Tells an unset TZ from an empty one, since the two are restored differently.
        _had = old != nullptr;
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; localtime_r, for one, is not required to do so by
        // itself.
        tzset();
    }
    ~TimeZone() {
        if (_had)
            setenv("TZ", _old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string _old;
    bool _had = false;
};

// Fields count as in struct tm, except that year is the full year: month and day of the year start
// at 0, and weekday 0 is Sunday. 31 March 2024 is therefore mday 31, mon 2, yday 90, wday 0.
struct Calendar {
    int sec, min, hour, mday, mon, year, wday, yday, isdst;
};

struct ZoneCase {
    const char* zone;
    long long t;
    const char* text;  // in kFormat
    Calendar local;
};

// %j starts at 001, so it is one more than Calendar's yday. %U counts weeks from the first Sunday,
// and the days before it are week 00.
constexpr const char* kFormat = "%Y-%m-%d %H:%M:%S %Z %z %a %j %U";

// The Berlin pairs one second apart straddle the clock changes: 01:59:59 is followed by 03:00:00
// in March, and 02:59:59 by 02:00:00 in October, with isdst flipping each time. Other rows cover a
// time before 1970, one beyond the signed 32-bit range, and an offset with a half hour.
const ZoneCase kCases[] = {
    {"UTC", 0, "1970-01-01 00:00:00 UTC +0000 Thu 001 00", {0, 0, 0, 1, 0, 1970, 4, 0, 0}},
    {"UTC", 951782400, "2000-02-29 00:00:00 UTC +0000 Tue 060 09", {0, 0, 0, 29, 1, 2000, 2, 59, 0}},
    {"UTC", 1700000000, "2023-11-14 22:13:20 UTC +0000 Tue 318 46", {20, 13, 22, 14, 10, 2023, 2, 317, 0}},
    {"UTC", -86400, "1969-12-31 00:00:00 UTC +0000 Wed 365 52", {0, 0, 0, 31, 11, 1969, 3, 364, 0}},
    {"UTC", 4102444800, "2100-01-01 00:00:00 UTC +0000 Fri 001 00", {0, 0, 0, 1, 0, 2100, 5, 0, 0}},
    {"Europe/Berlin", 0, "1970-01-01 01:00:00 CET +0100 Thu 001 00", {0, 0, 1, 1, 0, 1970, 4, 0, 0}},
    {"Europe/Berlin", 1700000000, "2023-11-14 23:13:20 CET +0100 Tue 318 46", {20, 13, 23, 14, 10, 2023, 2, 317, 0}},
    {"Europe/Berlin", 1711846799, "2024-03-31 01:59:59 CET +0100 Sun 091 13", {59, 59, 1, 31, 2, 2024, 0, 90, 0}},
    {"Europe/Berlin", 1711846800, "2024-03-31 03:00:00 CEST +0200 Sun 091 13", {0, 0, 3, 31, 2, 2024, 0, 90, 1}},
    {"Europe/Berlin", 1729990799, "2024-10-27 02:59:59 CEST +0200 Sun 301 43", {59, 59, 2, 27, 9, 2024, 0, 300, 1}},
    {"Europe/Berlin", 1729990800, "2024-10-27 02:00:00 CET +0100 Sun 301 43", {0, 0, 2, 27, 9, 2024, 0, 300, 0}},
    {"Europe/Berlin", -86400, "1969-12-31 01:00:00 CET +0100 Wed 365 52", {0, 0, 1, 31, 11, 1969, 3, 364, 0}},
    {"Asia/Kolkata", 0, "1970-01-01 05:30:00 IST +0530 Thu 001 00", {0, 30, 5, 1, 0, 1970, 4, 0, 0}},
    {"Asia/Kolkata", 1700000000, "2023-11-15 03:43:20 IST +0530 Wed 319 46", {20, 43, 3, 15, 10, 2023, 3, 318, 0}},
    {"Asia/Kolkata", 1711846800, "2024-03-31 06:30:00 IST +0530 Sun 091 13", {0, 30, 6, 31, 2, 2024, 0, 90, 0}},
    {"Asia/Kolkata", 4102444800, "2100-01-01 05:30:00 IST +0530 Fri 001 00", {0, 30, 5, 1, 0, 2100, 5, 0, 0}},
};

// Builds a Lua chunk that calls the function once and prints nine fields. Their order must stay
// the same as in calendarText(), because the two strings are compared directly.
std::string calendarChunk(const char* fn, long long t) {
    std::ostringstream chunk;
    chunk << "local c = oxy.time." << fn << "(" << t << ") "
          << "return string.format('%d %d %d %d %d %d %d %d %d', c.sec, c.min, c.hour, c.mday, c.mon, c.year, "
             "c.wday, c.yday, c.isdst)";
    return chunk.str();
}

std::string calendarText(const Calendar& c) {
    std::ostringstream text;
    text << c.sec << ' ' << c.min << ' ' << c.hour << ' ' << c.mday << ' ' << c.mon << ' ' << c.year << ' ' << c.wday
         << ' ' << c.yday << ' ' << c.isdst;
    return text.str();
}

TEST(TimeZones, LocalTextAndCalendarMatchThePlatform) {
    // One world serves all the cases, so a zone remembered from an earlier call would give wrong
    // results here.
    auto world = events_test::makeWorld();
    for (const ZoneCase& c : kCases) {
        // Lives for one pass of the loop, so TZ is restored before the next case sets it.
        TimeZone zone(c.zone);
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.t));
        EXPECT_EQ(eval(*world, "return oxy.time.toStringLocal(" + std::to_string(c.t) + ", '" + kFormat + "')"), c.text);
        EXPECT_EQ(eval(*world, calendarChunk("toLocal", c.t)), calendarText(c.local));
    }
}

TEST(TimeZones, UtcIgnoresTheZone) {
    auto world = events_test::makeWorld();
    for (const char* zone : {"UTC", "Europe/Berlin", "Asia/Kolkata"}) {
        TimeZone tz(zone);
        SCOPED_TRACE(zone);
        // This is the second at which Berlin goes to summer time; in UTC it stays 01:00 with isdst
        // 0.
        EXPECT_EQ(eval(*world, "return oxy.time.toStringUTC(1711846800, '%Y-%m-%d %H:%M:%S')"), "2024-03-31 01:00:00");
        EXPECT_EQ(eval(*world, calendarChunk("toUTC", 1711846800)), "0 0 1 31 2 2024 0 90 0");
    }
}

// A text longer than any first buffer is formatted whole, not dropped.
TEST(TimeFormatting, LongTextsGrowTheBuffer) {
    auto world = events_test::makeWorld();
    std::string format;
    std::string expected;
    // The result is 400 times "1970-", which makes 2000 characters.
    for (int i = 0; i < 400; ++i) {
        format += "%Y-";
        expected += "1970-";
    }
    EXPECT_EQ(eval(*world, "return oxy.time.toStringUTC(0, '" + format + "')"), expected);
    EXPECT_EQ(eval(*world, "return oxy.time.toStringUTC(0, 'plain text')"), "plain text");
}

// Records the seconds handed to the clock hook, and holds the answer the hook gives back.
struct SetClock {
    std::vector<long long> calls;
    bool accept = true;
};

class SetTime : public testing::Test {
protected:
    void SetUp() override {
        // The lambda captures the fixture, so TearDown() has to remove it before the fixture is
        // destroyed.
        lua::events::time_functions::setSystemClockSetter([this](int64_t seconds) {
            clock.calls.push_back(seconds);
            return clock.accept;
        });
    }
    void TearDown() override { lua::events::time_functions::setSystemClockSetter(nullptr); }

    SetClock clock;
};

TEST_F(SetTime, ValidTimesInEveryZoneReachTheClock) {
    auto world = events_test::makeWorld();
    // Arguments are local time in the zone, and epoch is the same moment in UTC seconds. Noon on 1
    // July in Berlin is 10:00 UTC, so 1719835200 - 7200 = 1719828000; in January the offset is
    // only 3600.
    struct Case {
        const char* zone;
        const char* args;
        long long epoch;
    };
    // July is summer time in Berlin: accepted, as the platform decides daylight saving.
    const Case cases[] = {
        {"UTC", "2024, 7, 1, 12, 0, 0", 1719835200},           {"Europe/Berlin", "2024, 7, 1, 12, 0, 0", 1719828000},
        {"Asia/Kolkata", "2024, 7, 1, 12, 0, 0", 1719815400},  {"UTC", "2024, 1, 15, 8, 30, 5", 1705307405},
        {"Europe/Berlin", "2024, 1, 15, 8, 30, 5", 1705303805}, {"Asia/Kolkata", "2024, 1, 15, 8, 30, 5", 1705287605},
    };
    for (const Case& c : cases) {
        TimeZone zone(c.zone);
        // Emptied for each case, so that a size of 1 below means exactly one call for this case.
        clock.calls.clear();
        SCOPED_TRACE(std::string(c.zone) + " " + c.args);
        EXPECT_EQ(eval(*world, std::string("return oxy.time.set_time(") + c.args + ")"), "true");
        ASSERT_EQ(clock.calls.size(), 1u);
        EXPECT_EQ(clock.calls[0], c.epoch);
    }
}

TEST_F(SetTime, ImpossibleTimesAndRefusalsGiveNoValue) {
    auto world = events_test::makeWorld();
    TimeZone zone("Europe/Berlin");
    // 02:30 on the spring-forward day does not exist in Berlin.
    for (const char* args : {"2023, 2, 29, 12, 0, 0", "2023, 13, 1, 0, 0, 0", "2023, 1, 1, 24, 0, 0",
                             "2023, 1, 1, 0, 0, 60", "2024, 3, 31, 2, 30, 0", "-2147483648, 1, 1, 0, 0, 0"}) {
        SCOPED_TRACE(args);
        // select('#', ...) counts the returned values, so it tells no value at all (0) from a
        // returned nil (1).
        EXPECT_EQ(eval(*world, std::string("return select('#', oxy.time.set_time(") + args + "))"), "0");
    }
    // Impossible times are turned down before the hook is called.
    EXPECT_TRUE(clock.calls.empty());

    clock.accept = false;
    EXPECT_EQ(eval(*world, "return select('#', oxy.time.set_time(2024, 7, 1, 12, 0, 0))"), "0");
    // Here the time is valid and does reach the hook; the missing value comes from its refusal.
    EXPECT_EQ(clock.calls.size(), 1u);
}

TEST_F(SetTime, EveryChangeIsLoggedWithOldAndNewTime) {
    auto world = events_test::makeWorld();
    TimeZone zone("UTC");
    std::stringstream captured;
    // Sends std::cout to the local stream. The old buffer must be put back before captured is
    // destroyed, or std::cout would keep a dangling pointer.
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    eval(*world, "return oxy.time.set_time(2024, 7, 1, 12, 0, 0)");
    // The second change is refused, yet it must be logged as well, with a note of the refusal.
    clock.accept = false;
    eval(*world, "return oxy.time.set_time(2024, 7, 2, 12, 0, 0)");
    std::cout.rdbuf(old);
    const std::string text = captured.str();
    EXPECT_NE(text.find("set_time: "), std::string::npos) << text;
    EXPECT_NE(text.find(" -> 2024-07-01 12:00:00 UTC"), std::string::npos) << text;
    EXPECT_NE(text.find(" -> 2024-07-02 12:00:00 UTC (refused by the system)"), std::string::npos) << text;
}

TEST(ServerTime, NothingUntilTheServerIsKnownThenItsClock) {
    auto world = events_test::makeWorld();
    EXPECT_EQ(eval(*world, "return select('#', oxy.time.server())"), "0");
    long long now = 0;
    // Captures now by reference, so changing the variable changes the server's time. The hook is
    // removed at the end, because now is a local of this test.
    lua::events::time_functions::setServerTimeSource([&now] { return now; });
    // A source that answers 0 still counts as an unknown time, so no value is returned.
    EXPECT_EQ(eval(*world, "return select('#', oxy.time.server())"), "0");
    now = 1700000000123;
    EXPECT_EQ(eval(*world, "return oxy.time.server()"), "1700000000123");
    lua::events::time_functions::setServerTimeSource(nullptr);
}

}  // namespace
