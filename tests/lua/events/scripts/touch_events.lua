-- oxy.Event and oxy.TouchEvent: codes, the code test, read-only constants,
-- and touch events reaching handlers as TouchEvent objects.
local T = oxy.TouchEvent
local codes = {
    {"CLICK", 0x4F540B}, {"OVER", 0x4F540C}, {"OUT", 0x4F540D}, {"MOVE", 0x4F540E},
    {"TOUCH_DOWN", 0x4F540F}, {"TOUCH_UP", 0x4F5410}, {"WHEEL_UP", 0x4F5411}, {"WHEEL_DOWN", 0x4F5412},
}
for _, c in ipairs(codes) do
    assert(T[c[1]] == c[2], c[1])
    assert(T.isTouchEvent(c[2]) == true, c[1])
end
for _, outside in ipairs({0x4F540A, 0x4F5413, 0, -1, 0x7FFFFFFF}) do
    assert(T.isTouchEvent(outside) == false, outside)
end
expect_error(function() T.isTouchEvent("x") end, "number expected")

-- constants are read-only
expect_error(function() T.CLICK = 1 end, "is read-only")
assert(T.CLICK == 0x4F540B)

-- no constructors
expect_error(function() oxy.Event() end, "attempt to call")
expect_error(function() oxy.TouchEvent() end, "attempt to call")

-- a click on an actor arrives as a TouchEvent
local actor = test.Actor()
local got = {}
actor:addEvent(T.CLICK, function(data, e)
    got.data = data
    got.lx, got.ly = e:getLocalPosition()
    got.x, got.y = e:getPosition()
    got.pressure = e:getPressure()
    got.button = e:getMouseButton()
    got.index = e:getIndex()
    got.type = e:getType()
    got.target = e:getCurrentTarget()
end, "touch")
actor:touch(T.CLICK, 3, 4)
assert(got.data == "touch" and got.type == T.CLICK)
assert(got.lx == 3 and got.ly == 4 and got.x == 6 and got.y == 8)
assert(math.abs(got.pressure - 0.5) < 1e-6 and got.button == 3 and got.index == 2)
-- the current target arrives as its most derived class and is counted
assert(got.target ~= nil and got.target.touch ~= nil)

-- a script event fired by dispatchEvent is a plain Event
local id = oxy.EventDispatcher.makeEventID()
local plain
actor:addEvent(id, function(_, e) plain = {phase = e:getPhase(), bubbles = e:getBubbles(), pos = e.getPosition} end)
actor:dispatchEvent(id)
assert(plain.phase == 2 and plain.bubbles == false and plain.pos == nil)

-- a TouchEvent member on a plain Event is the kit's type error
local mismatch
actor:addEvent(id, function(_, e)
    local ok, message = pcall(T.getPosition, e)
    mismatch = message
end)
actor:dispatchEvent(id)
assert(mismatch:find("bad argument #1 to 'getPosition' (oxy.TouchEvent expected, got oxy.Event)", 1, true), mismatch)
expect_error(function() oxy.Event.getType(5) end, "bad argument #1 to 'getType' (oxy.Event expected, got number)")

-- stopPropagation returns the event
local stopped
actor:addEvent(T.MOVE, function(_, e) stopped = (e:stopPropagation() == e) end)
actor:touch(T.MOVE, 0, 0)
assert(stopped)
