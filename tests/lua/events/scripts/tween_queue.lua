-- oxy.TweenQueue: building from arguments, add, the pass events, and queues
-- arriving as their own class.
local t1 = oxy.Tween():setDuration(100)
local t2 = oxy.Tween():setDuration(50)
local q = oxy.TweenQueue(t1, 5, "x", nil, {}, oxy.EventDispatcher(), t2)
assert(getmetatable(q) == getmetatable(oxy.TweenQueue()))

-- an empty queue takes tweens later; add chains
local empty = oxy.TweenQueue()
local a, b = oxy.Tween():setDuration(10), oxy.Tween():setDuration(10)
assert(empty:add(a):add(b) == empty)
expect_error(function() empty:add(5) end, "expect userdata, got number")
expect_error(function() oxy.TweenQueue.add(t1, a) end, "bad argument #1 to 'add' (oxy.TweenQueue expected, got oxy.Tween)")

-- a queue is a tween: members, and a queue inside a queue
assert(q:getLoops() == 1 and q:setLoops(2) == q and q:getLoops() == 2)
local outer = oxy.TweenQueue(empty)

-- play: begin and end of each pass, children one after another, done once
local actor = test.Actor()
local log = {}
q:addEvent(0x424C540A, function() log[#log + 1] = "begin" end)
q:addEvent(0x454C540A, function() log[#log + 1] = "end" end)
t1:addDoneCallback(function() log[#log + 1] = "t1" end)
t2:addDoneCallback(function() log[#log + 1] = "t2" end)
q:addDoneCallback(function() log[#log + 1] = "done" end)
actor:addTween(q)
local time = 0
for _ = 1, 40 do
    actor:update(time, 10)
    time = time + 10
end
local text = table.concat(log, " ")
assert(text == "begin t1 t2 end begin t1 t2 end done", text)
assert(q:isDone())

-- the loop event of a queue's child hands out the child; a queue is an oxy.TweenQueue
local child = oxy.TweenQueue(oxy.Tween():setDuration(10))
local holder = oxy.TweenQueue(child)
local got
holder:addUpdateCallback(function(_, e) got = e:getTween() end)
actor:addTween(holder)
actor:update(time, 5)
assert(got ~= nil and got.add ~= nil, "an oxy.TweenQueue")

-- complete on a queue that can never end returns
local endless = oxy.TweenQueue(oxy.Tween():setDuration(10)):setLoops(0)
actor:addTween(endless)
assert(endless:complete(10) == endless)
assert(endless:busy())
