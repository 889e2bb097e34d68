-- What a dispatch does with the listeners it collected: order, stop flags,
-- removal during the dispatch, handler errors, and the event object's life.
local id = oxy.EventDispatcher.makeEventID()
local d = oxy.EventDispatcher()
local order = {}

-- order of addition; the current target is the dispatcher; no bubbling
d:addEvent(id, function(_, e)
    order[#order + 1] = 1
    assert(e:getCurrentTarget() ~= nil and e:getTarget() ~= nil)
    assert(e:getBubbles() == false)
end)
d:addEvent(id, function() order[#order + 1] = 2 end)
d:dispatchEvent(id)
assert(#order == 2 and order[1] == 1 and order[2] == 2)

-- stopImmediatePropagation returns the event and skips later listeners
do
    local s = oxy.EventDispatcher()
    local seen = 0
    s:addEvent(id, function(_, e)
        seen = seen + 1
        assert(e:stopImmediatePropagation() == e)
    end)
    s:addEvent(id, function() seen = seen + 10 end)
    s:dispatchEvent(id)
    assert(seen == 1)
end

-- a listener removed during a dispatch is still called by that dispatch
do
    local s = oxy.EventDispatcher()
    local laterId
    local later = 0
    s:addEvent(id, function() s:removeEvent(laterId) end)
    _, laterId = s:addEvent(id, function() later = later + 1 end)
    s:dispatchEvent(id)
    assert(later == 1)
    s:dispatchEvent(id)
    assert(later == 1)
end

-- removeListener removes exactly the listener being called
do
    local s = oxy.EventDispatcher()
    local counts = {0, 0}
    s:addEvent(id, function(_, e)
        counts[1] = counts[1] + 1
        assert(e:removeListener() == e)
    end)
    s:addEvent(id, function() counts[2] = counts[2] + 1 end)
    s:dispatchEvent(id)
    s:dispatchEvent(id)
    assert(counts[1] == 1 and counts[2] == 2)
    assert(test.listenersOn(s) == 1)
end

-- a handler error reaches the caller with its text; later listeners are skipped
do
    local s = oxy.EventDispatcher()
    local after = 0
    s:addEvent(id, function() error("boom in handler") end)
    s:addEvent(id, function() after = after + 1 end)
    local ok, message = pcall(s.dispatchEvent, s, id)
    assert(not ok)
    assert(message:find("boom in handler", 1, true), message)
    assert(message:find("stack traceback", 1, true), message)
    assert(after == 0)
    -- the failing listener stays
    assert(test.listenersOn(s) == 2)
end

-- a handler that is not callable is refused when it is given, not when
-- its event comes
do
    local s = oxy.EventDispatcher()
    expect_error(function() s:addEvent(id, 42) end, "bad argument #2 to 'addEvent' (function expected, got number)")
    assert(test.listenersOn(s) == 0)
    s:dispatchEvent(id)
end

-- an error value without text
do
    local s = oxy.EventDispatcher()
    s:addEvent(id, function() error({}) end)
    expect_error(function() s:dispatchEvent(id) end, "unknown error")
end

-- the event object is valid only during the call
do
    local s = oxy.EventDispatcher()
    local kept
    s:addEvent(id, function(_, e) kept = e end)
    s:dispatchEvent(id)
    expect_error(function() kept:getType() end, "object was released")
end

-- return values of handlers are ignored
do
    local s = oxy.EventDispatcher()
    s:addEvent(id, function() return 1, 2, 3 end)
    assert(s:dispatchEvent(id) == s)
end

-- a listener added inside a coroutine fires with its data after the
-- coroutine has ended and been collected
do
    local s = oxy.EventDispatcher()
    local got
    local co = coroutine.create(function()
        local data = {name = "from co"}
        s:addEvent(id, function(dd) got = dd.name end, data)
    end)
    assert(coroutine.resume(co))
    co = nil
    collectgarbage()
    collectgarbage()
    s:dispatchEvent(id)
    assert(got == "from co")
end

-- listeners run in the current coroutine the script chose while calling it
-- is valid, and in the main state when it is suspended or dead
do
    local s = oxy.EventDispatcher()
    local ran = {}
    s:addEvent(id, function() ran[#ran + 1] = coroutine.running() end)
    local co = coroutine.create(function() coroutine.yield() end)
    coroutine.resume(co)
    test.setCurrentCo(co)  -- suspended by a yield: not usable
    s:dispatchEvent(id)
    coroutine.resume(co)   -- now dead
    s:dispatchEvent(id)
    local main = coroutine.running()
    assert(#ran == 2 and ran[1] == main and ran[2] == main)
    -- a coroutine that has not started yet can take the call
    local waiting = coroutine.create(function() return "later" end)
    test.setCurrentCo(waiting)
    s:dispatchEvent(id)
    test.setCurrentCo(nil)
    assert(ran[3] == waiting)
    local ok, value = coroutine.resume(waiting)
    assert(ok and value == "later")
end

-- a dispatcher's owner counts every listener a world added
do
    local before = test.listenerCount()
    local s = oxy.EventDispatcher()
    s:addEvent(id, print)
    s:addEvent(id, print)
    assert(test.listenerCount() == before + 2)
    test.removeAllListeners(s)  -- the engine's own clean-up
    assert(test.listenerCount() == before)
end

-- __gc is reachable as a member and may be called twice
do
    local s = oxy.EventDispatcher()
    s:__gc()
    s:__gc()
    expect_error(function() s:dispatchEvent(id) end, "object was released")
end
