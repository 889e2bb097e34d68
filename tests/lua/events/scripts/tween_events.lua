-- Loop and update handlers receive typed events with the step's times and
-- the tween.
local actor = test.Actor()
local tw = oxy.Tween():setDuration(30):setLoops(2)
local updates, loops = {}, {}
tw:addUpdateCallback(function(_, e)
    updates[#updates + 1] = {cls = getmetatable(e), dt = e:getDTime(), time = e:getTime(), tween = e:getTween()}
end)
tw:addLoopCallback(function(_, e)
    loops[#loops + 1] = {cls = getmetatable(e), dt = e:getDTime(), time = e:getTime(), tween = e:getTween()}
end)
actor:addTween(tw)
actor:update(1000, 20)
actor:update(1020, 20)
actor:update(1040, 25)

assert(#updates == 3 and #loops == 2, #updates .. " " .. #loops)
assert(updates[1].dt == 20 and updates[1].time == 1000)
assert(updates[3].dt == 25 and updates[3].time == 1040)
assert(loops[1].dt == 20 and loops[1].time == 1020)
-- typed classes: the loop and update members exist, the tween is the one added
assert(updates[1].cls ~= loops[1].cls)
assert(updates[1].tween:getDuration() == 30 and loops[2].tween:getLoops() == 2)
-- the tween handed out keeps working after the handler returned
assert(updates[1].tween:isDone())

-- no constructors, and no classes for other worlds to see
expect_error(function() oxy.TweenEventLoop() end, "attempt to call")
expect_error(function() oxy.TweenEventUpdate() end, "attempt to call")
-- a member on another event class is the kit's type error
local ev = oxy.EventDispatcher.makeEventID()
local d = oxy.EventDispatcher()
local message
d:addEvent(ev, function(_, e) _, message = pcall(oxy.TweenEventLoop.getTime, e) end)
d:dispatchEvent(ev)
assert(message:find("bad argument #1 to 'getTime' (oxy.TweenEventLoop expected, got oxy.Event)", 1, true), message)
