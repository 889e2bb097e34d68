-- The touch calibration: stored in the memory, handed to the engine.
local function near(a, b) return math.abs(a - b) < 1e-6 end
local function stored()
    local t = sram.getTouchCalib()
    return t.x_min, t.x_max, t.y_min, t.y_max
end

-- A first start stores none.
local t = sram.getTouchCalib()
assert(t.x_min == 0 and t.x_max == 0 and t.y_min == 0 and t.y_max == 0 and t.swapped == nil)
assert(sram.getTouchCalib() ~= t)

-- A table: stored, then applied; fractions when window is not set.
sram.setTouchCalib({ x_min = 0.1, x_max = 0.9, y_min = 0.2, y_max = 0.8, swapped = 1 })
local a, b, c, d = stored()
assert(near(a, 0.1) and near(b, 0.9) and near(c, 0.2) and near(d, 0.8))
assert(memory_test.peek("settings", 42, 1) & 1 == 1)
local e = memory_test.engineCalibration()
assert(e.enabled and e.swapped and near(e.x_min, 0.1) and near(e.x_max, 0.9) and near(e.y_min, 0.2) and near(e.y_max, 0.8))

-- The swapped bit alone is the calibration's; the rest of its byte stays.
memory_test.poke("settings", 42, 1, 0xF0)
sram.setTouchCalib({ x_min = 0.1, swapped = false })
assert(memory_test.peek("settings", 42, 1) == 0xF0)
memory_test.poke("settings", 42, 1, 0xF0)
sram.setTouchCalib({ swapped = "yes" })
assert(memory_test.peek("settings", 42, 1) == 0xF1)
memory_test.poke("settings", 42, 1, 0)

-- An empty table: the identity, stored; the engine ignores the switch.
sram.setTouchCalib({})
a, b, c, d = stored()
assert(a == 0 and b == 1 and c == 0 and d == 1)
e = memory_test.engineCalibration()
assert(not e.enabled and not e.swapped)

-- Bounds are not compared: equal and reversed bounds are kept as given.
sram.setTouchCalib({ x_min = 0.7, x_max = 0.3, y_min = 0.5, y_max = 0.5 })
a, b, c, d = stored()
assert(near(a, 0.7) and near(b, 0.3) and near(c, 0.5) and near(d, 0.5))

-- window = true: bounds in window pixels; a headless world has no window,
-- whose size counts as 1 by 1.
sram.setTouchCalib({ window = true, x_min = 0.25, x_max = 0.75 })
a, b, c, d = stored()
assert(near(a, 0.25) and near(b, 0.75) and c == 0 and d == 1)

-- A boolean switches the engine's mapping only.
sram.setTouchCalib({ x_min = 0.1, x_max = 0.9 })
sram.setTouchCalib(false)
assert(not memory_test.engineCalibration().enabled)
a, b = stored()
assert(near(a, 0.1) and near(b, 0.9))
sram.setTouchCalib(true)
assert(memory_test.engineCalibration().enabled)

-- nil (or nothing): removes it, in the memory and in the engine.
sram.setTouchCalib()
a, b, c, d = stored()
assert(a == 0 and b == 0 and c == 0 and d == 0)
e = memory_test.engineCalibration()
assert(not e.enabled and e.x_min == 0 and e.x_max == 1 and e.y_min == 0 and e.y_max == 1)
sram.setTouchCalib({ x_min = 0.1, x_max = 0.9 })
sram.setTouchCalib(nil)
assert(select(1, stored()) == 0)

-- Other types are refused, and a bound Lua cannot take as a number is an
-- argument error: nothing is stored either way.
sram.setTouchCalib({ x_min = 0.1, x_max = 0.9 })
for _, bad in ipairs({ "x", 5, function() end }) do
    expect_error(function() sram.setTouchCalib(bad) end, "arg_1: table required")
end
expect_error(function() sram.setTouchCalib({ x_min = 0.2, y_max = "wide" }) end, "number expected")
expect_error(function() sram.setTouchCalib({ x_min = {} }) end, "number expected")
a, b = stored()
assert(near(a, 0.1) and near(b, 0.9))
e = memory_test.engineCalibration()
assert(near(e.x_min, 0.1) and near(e.x_max, 0.9))
-- Numeric texts are numbers to Lua.
sram.setTouchCalib({ x_min = "0.5", x_max = 0.9 })
assert(near(select(1, stored()), 0.5))
