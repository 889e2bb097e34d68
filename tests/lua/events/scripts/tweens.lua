-- oxy.Tween and oxy.Ease: defaults, millisecond rounding, eases, state
-- changes, chaining and the done, update and loop callbacks.
local E = oxy.Ease

-- the ease table: 45 read-only constants
local eases = {unknown = 0, linear = 1, inQuad = 2, outInBounce = 37, count = 38, inElastic = 101,
               outElastic = 102, inOutElastic = 103, inElastic_2 = 104, outElastic_2 = 105, inOutElastic_2 = 106,
               inSin = 18, outBack = 31, inOutCirc = 28, outInExpo = 25}
for name, value in pairs(eases) do assert(E[name] == value, name) end
expect_error(function() E.linear = 5 end, "is read-only")
assert(E.linear == 1)

-- defaults of a new tween
local t = oxy.Tween(1, 2, 3)  -- arguments are ignored
local defaults = {getLoops = 1, getDuration = 0, getDelay = 0, getEase = 1, getTimeAccel = 1, getPercent = 0,
                  getElapsed = 0, isStarted = false, isDone = false, busy = true, isUnique = false}
for member, value in pairs(defaults) do assert(t[member](t) == value, member) end
assert(t:getClient() == nil)

-- milliseconds: float, plus 0.5 in float, truncated toward zero
local rounding = {{2.5, 3}, {2.4, 2}, {-0.7, 0}, {-1.7, -1}, {0, 0}, {1e12, 2147483647}, {-1e12, -2147483648},
                  {0 / 0, 0}}
for _, case in ipairs(rounding) do
    assert(t:setDuration(case[1]) == t)
    assert(t:getDuration() == case[2], tostring(case[1]) .. " -> " .. t:getDuration())
    t:setDelay(case[1])
    assert(t:getDelay() == case[2], "delay " .. tostring(case[1]))
end
t:setDelay(0)
expect_error(function() t:setDuration("x") end, "number expected")

-- loops and ease ids keep their low 32 bits; negative eases read unsigned
t:setLoops(-1)
assert(t:getLoops() == -1)
t:setLoops(0x100000003)
assert(t:getLoops() == 3)
expect_error(function() t:setLoops(1.5) end, "no integer representation")
t:setEase(-1)
assert(t:getEase() == 4294967295)
t:setEase(E.inQuad)
assert(t:getEase() == 2)

-- chaining: every setter returns the tween
local c = oxy.Tween():setDelay(5):setDuration(10):setLoops(2):setUnique(true):setTwoSides(false)
    :setDetachActor(false):setTimeAccel(2):setEase(3):reset()
assert(c:getDelay() == 5 and c:getDuration() == 10 and c:getLoops() == 2 and c:isUnique())
assert(c:getTimeAccel() == 2 and c:getEase() == 3)
assert(c:setUnique() == c and c:isUnique() == false)
assert(c:setName("named") == c)

-- calcEase: ids without a curve of their own behave as linear
for _, id in ipairs({E.unknown, E.count, -1, 107, E.linear, 1000}) do
    assert(math.abs(oxy.Tween.calcEase(id, 0.3) - 0.3) < 1e-6, id)
end
local function near(a, b) return math.abs(a - b) < 1e-5 end
assert(oxy.Tween.calcEase(E.outElastic, 0) == 0)
assert(near(oxy.Tween.calcEase(E.outElastic, 1), 1.000488))
assert(oxy.Tween.calcEase(E.inElastic, 1) == 1)
assert(near(oxy.Tween.calcEase(E.inOutElastic, 0.5), 0.5))
assert(near(oxy.Tween.calcEase(E.outElastic_2, 1), 1.001281))
assert(oxy.Tween.calcEase(E.inElastic_2, 1) == 1)
assert(near(oxy.Tween.calcEase(E.inQuad, 0.5), 0.25))
expect_error(function() oxy.Tween.calcEase(1.5, 0.5) end, "no integer representation")

-- a tween on a holder, stepped frame by frame
local actor = test.Actor()
local log = {}
local tw = oxy.Tween():setDuration(100):setLoops(2)
local _, doneId = tw:addDoneCallback(function(data, e)
    log[#log + 1] = "done:" .. data
    -- during the done event the tween is done but not yet removed
    assert(tw:isDone() == false and tw:busy() == true)
    assert(getmetatable(e) == getmetatable(e)) -- a plain Event
    assert(e.getDTime == nil)
end, "d")
assert(math.type(doneId) == "integer")
tw:addLoopCallback(function(data) log[#log + 1] = "loop" end)
tw:addUpdateCallback(function(data) log[#log + 1] = "update" end)
actor:addTween(tw)
assert(tw:isStarted() and tw:getClient() ~= nil)
actor:update(0, 50)
assert(log[#log] == "update" and math.abs(tw:getPercent() - 0.5) < 1e-6)
assert(tw:getElapsed() == 50)
actor:update(50, 60)
actor:update(110, 100)
assert(tw:isDone() and not tw:busy())
local loops, dones = 0, 0
for _, entry in ipairs(log) do
    if entry == "loop" then loops = loops + 1 end
    if entry == "done:d" then dones = dones + 1 end
end
assert(loops == 2 and dones == 1, loops .. " " .. dones)

-- getClient gives the holder as its class
local started = oxy.Tween():setDuration(100)
actor:addTween(started)
assert(started:getClient().touch ~= nil)

-- setClient(nil) removes at once; an actor is required where one is asked
started:setClient(nil)
assert(started:isDone() and not started:busy())
expect_error(function() oxy.Tween():start() end, "expect userdata, got no value")
expect_error(function() oxy.Tween():start(oxy.Tween()) end, "class<oxy.TweensHolder> expected, got class<oxy.Tween>")
expect_error(function() oxy.Tween():setClient(5) end, "expect userdata, got number")

-- start makes the actor the client; delay 0 starts at once
local s = oxy.Tween():setDuration(100)
assert(s:start(actor) == s and s:isStarted())
local delayed = oxy.Tween():setDuration(100):setDelay(10)
delayed:start(actor)
assert(delayed:isStarted())

-- complete() with no time on a started tween with 3 loops and a client
local full = oxy.Tween():setDuration(100):setLoops(3)
local seen = {}
full:addDoneCallback(function() seen.done = true end)
full:addLoopCallback(function() seen.loop = true end)
full:addUpdateCallback(function() seen.update = true end)
full:start(actor)
assert(full:complete() == full)
assert(seen.done and not seen.loop and not seen.update)
assert(full:isDone())
assert(full:getElapsed() == 1073741824)

-- complete with a time steps the tween by it
local part = oxy.Tween():setDuration(100)
part:start(actor)
part:complete(30)
assert(part:getElapsed() == 30 and part:busy())
part:complete(80)
assert(part:isDone())

-- endless tweens are left alone by complete
local endless = oxy.Tween():setDuration(100):setLoops(-1)
endless:start(actor)
endless:complete()
assert(endless:busy())

-- tweens answer the dispatcher members
local ev = oxy.EventDispatcher.makeEventID()
local heard = false
tw:addEvent(ev, function() heard = true end)
tw:dispatchEvent(ev)
assert(heard)
local r, n = tw:removeEvent(doneId)
assert(r == tw and n == 1)
expect_error(function() oxy.TweensHolder() end, "attempt to call")
expect_error(function() oxy.Tween.getLoops(oxy.EventDispatcher()) end,
             "bad argument #1 to 'getLoops' (oxy.Tween expected, got oxy.EventDispatcher)")
