-- Every integer argument of oxy.utils, math.random and oxy.sleep, and
-- integers at the extremes as values of the serialiser and of JSON: each call
-- gives a correct result or a clean error.
local u = oxy.utils
local function isText(_, _, text) assert(type(text) == "string") end

sweep_integers{name = "fmtNumber digits", call = function(d) return u.fmtNumber(1234.5, ".", ",", d) end,
               check = isText, errors = {"bad digits"}}
sweep_integers{name = "fmtNumber value", call = function(v) return u.fmtNumber(v, ".", ",", 2) end,
               check = isText, errors = {"bad number"}}
sweep_integers{name = "expandFile", call = function(level) return u.expandFile("x.png", level) end,
               check = function(level, _, path) assert(level >= 0 and path == "/x.png", level) end,
               errors = {"bad level"}}
-- Seeds and initial values keep their low bits.
sweep_integers{name = "murmurHash3", call = function(seed) return u.murmurHash3("data", seed) end,
               check = function(seed, _, hash) assert(hash == u.murmurHash3("data", seed & 0xFFFFFFFF), seed) end}
sweep_integers{name = "crc8", call = function(initial) return u.crc8("data", initial) end,
               check = function(initial, _, crc) assert(crc == u.crc8("data", initial & 0xFF), initial) end}
sweep_integers{name = "crc16_CCITTFALSE", call = function(initial) return u.crc16_CCITTFALSE("data", initial) end,
               check = function(initial, _, crc) assert(crc == u.crc16_CCITTFALSE("data", initial & 0xFFFF), initial) end}

local randomErrors = {"(interval is empty)", "(bound beyond 32 bits)", "(interval beyond 2^32 values)"}
sweep_integers{name = "math.random", call = math.random, errors = randomErrors,
               check = function(upper, _, r) assert(r >= 1 and r <= upper) end}
sweep_integers{name = "math.random", arity = 2, call = math.random, errors = randomErrors,
               check = function(lower, upper, r) assert(r >= lower and r <= upper) end}

-- No wait at all for a time of 0 or less.
for _, milliseconds in ipairs({math.mininteger, -2147483649, -1, 0}) do oxy.sleep(milliseconds) end

-- Integers beyond 2^53 travel as the nearest double, as keys and as values.
sweep_integers{name = "serialiser", call = function(n) return u.serialFromStr(u.serialToStr({[n] = n, n})) end,
               check = function(n, _, copy)
                   local number = n + 0.0
                   assert(copy[number] == number and copy[1] == number, n)
               end}
sweep_integers{name = "JSON", call = function(n) return u.fromJSON(u.toJSON({n})) end,
               check = function(n, _, copy) assert(copy[1] == n + 0.0, n) end}
