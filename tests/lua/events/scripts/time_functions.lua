-- The time functions (the tests run with TZ=UTC).
local utc = oxy.time.toUTC(0)
local expected = {year = 1970, mon = 0, mday = 1, hour = 0, min = 0, sec = 0, wday = 4, yday = 0, isdst = 0}
for key, value in pairs(expected) do assert(utc[key] == value, key) end
assert(oxy.time.toStringUTC(0, "%Y-%m-%d %H:%M:%S") == "1970-01-01 00:00:00")
assert(oxy.time.toStringUTC(0, "") == "")
assert(oxy.time.toStringUTC(86400 * 365, "%j %a %b") == "001 Fri Jan")
assert(oxy.time.toStringLocal(1700000000.0, "%H") == "22")

-- now, or nil, is the current time
local now = oxy.time.now()
assert(math.type(now) == "integer")
local lt = oxy.time.toLocal()
local ln = oxy.time.toLocal(nil)
assert(lt.year >= 2024 and ln.year == lt.year)
assert(math.abs(oxy.time.now_ms() // 1000 - now) <= 1)
local g = oxy.getTimeUTC()
assert(math.type(g) == "float" and math.abs(g - now) <= 1 and g == math.floor(g))
assert(math.type(oxy.time.tick_count()) == "integer" and oxy.time.tick_count() >= 0)

-- argument errors
expect_error(function() oxy.time.toStringLocal(nil) end, "string expected")
expect_error(function() oxy.time.toUTC(1.5) end, "no integer representation")
expect_error(function() oxy.time.toUTC("x") end, "number expected")
expect_error(function() oxy.time.set_time(2023, 2, 29, 12, 0) end, "number expected")
-- times that cannot be broken down are an error, not a crash
expect_error(function() oxy.time.toUTC(math.maxinteger) end, "out of range")
expect_error(function() oxy.time.toStringLocal(math.mininteger, "%Y") end, "out of range")

-- no back-office server time is known here
assert(oxy.time.server() == nil)
assert(select("#", oxy.time.server()) == 0)

-- impossible dates are refused without touching the clock
for _, date in ipairs({{2023, 2, 29, 12, 0, 0}, {2023, 13, 1, 0, 0, 0}, {2023, 1, 1, 24, 0, 0},
                       {2023, 1, 1, 0, 0, 60}, {2023, 0, 1, 0, 0, 0}, {-2147483648, 1, 1, 0, 0, 0}}) do
    assert(select("#", oxy.time.set_time(table.unpack(date))) == 0, table.concat(date, "-"))
end
