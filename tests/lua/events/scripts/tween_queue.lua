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
-- nil adds nothing
assert(empty:add(nil) == empty)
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

-- a queue never holds itself, at any depth: the cycle is refused at add,
-- and the queues stay as they were (addTween then plays what they hold)
local cycle = "add: the tween is or holds this queue, which would play itself without end"
local r, s = oxy.TweenQueue(), oxy.TweenQueue()
local qr = oxy.TweenQueue():add(r)
r:add(s)
expect_error(function() r:add(r) end, cycle)
expect_error(function() r:add(qr) end, cycle)
expect_error(function() s:add(qr) end, cycle)
expect_error(function() s:add(r) end, cycle)
local player = test.Actor()
player:addTween(qr)
player:update(0, 10)

-- queues nest 512 levels deep at most, however the nest is put together:
-- one level at a time from the top or from the bottom, or two nests joined
local tooDeep = "add: queues nest 512 deep at most"
local function chain(levels)
    local top = oxy.TweenQueue()
    local bottom = top
    for _ = 2, levels do
        local inner = oxy.TweenQueue()
        bottom:add(inner)
        bottom = inner
    end
    return top, bottom
end
local top, bottom = chain(512)
bottom:add(oxy.Tween():setDuration(5))
expect_error(function() bottom:add(oxy.TweenQueue()) end, tooDeep)
expect_error(function() oxy.TweenQueue():add(top) end, tooDeep)
local upper, upperBottom = chain(300)
local lower = chain(213)
expect_error(function() upperBottom:add(lower) end, tooDeep)
upperBottom:add(chain(212))
-- the deepest nest plays, then goes with its last holder
local deepPlayer = test.Actor()
deepPlayer:addTween(top)
deepPlayer:update(0, 10)
top, bottom, upper, upperBottom, lower, deepPlayer = nil, nil, nil, nil, nil, nil
collectgarbage()
collectgarbage()
