-- oxy.Clock: a thin layer over the engine clock.
local c = oxy.Clock(1, 2)
local defaults = {getTime = 0, getLastDT = 0, getLastUpdateTime = -1, getPauseCounter = 0, getMultiplier = 1,
                  getFixedStep = 0}
for member, value in pairs(defaults) do assert(c[member](c) == value, member) end
assert(math.type(c:getTime()) == "integer" and math.type(c:getMultiplier()) == "float")

-- the pause counter has no lower bound
assert(c:resume() == c and c:getPauseCounter() == -1)
c:pause()
assert(c:getPauseCounter() == 0)
c:pause():pause():resume()
assert(c:getPauseCounter() == 1)
assert(c:resetPause() == c and c:getPauseCounter() == 0)

-- chained calls act on the same clock
c:pause():setMultiplier(0.5):resume()
assert(c:getMultiplier() == 0.5 and c:getPauseCounter() == 0)

-- fixed steps read back truncated; steps below 1 ms switch stepping off
local steps = {{2.9, 2}, {16.6, 16}, {0, 0}, {-0.5, 0}, {10, 10}}
for _, case in ipairs(steps) do
    assert(c:setFixedStep(case[1]) == c)
    assert(c:getFixedStep() == case[2], tostring(case[1]))
end

-- calcDif: 32-bit signed difference to the clock's time
local now = c:getTime()
assert(c:calcDif(now) == 0)
assert(c:calcDif(now - 5) == 5)
assert(c:calcDif(now + 0x100000000) == 0)
assert(c:calcDif(0x7FFFFFFF) == -0x7FFFFFFF)
assert(c:calcDif(-0x80000000) == -0x80000000)
expect_error(function() c:calcDif(1.5) end, "no integer representation")
expect_error(function() c:setMultiplier("x") end, "number expected")
expect_error(function() oxy.Clock.getTime(oxy.Tween()) end, "bad argument #1 to 'getTime' (oxy.Clock expected, got oxy.Tween)")
