-- oxy.thread: which state the listeners of engine events run in, for every
-- kind of chosen coroutine, and the refusals.

local id = oxy.EventDispatcher.makeEventID()
local d = oxy.EventDispatcher()
local ranIn
d:addEvent(id, function() ranIn = coroutine.running() end)
local main = coroutine.running()
local function dispatchedIn()
    ranIn = nil
    d:dispatchEvent(id)
    return ranIn
end

assert(dispatchedIn() == main, "no choice: the main state")

-- Not started yet: the call runs on its stack, which it then starts from.
local fresh = coroutine.create(function(x) return "started with " .. x end)
assert(select("#", oxy.thread.setCurrentCo(fresh)) == 0)
assert(dispatchedIn() == fresh)
local ok, text = coroutine.resume(fresh, 1)
assert(ok and text == "started with 1", tostring(text))
-- Finished: over for the script.
assert(coroutine.status(fresh) == "dead")
assert(dispatchedIn() == main, "finished")

-- Failed.
local failed = coroutine.create(function() error("boom") end)
assert(not coroutine.resume(failed))
oxy.thread.setCurrentCo(failed)
assert(dispatchedIn() == main, "failed")

-- Suspended by a yield: it can only be resumed.
local yielded = coroutine.create(function() coroutine.yield() return "resumed" end)
coroutine.resume(yielded)
oxy.thread.setCurrentCo(yielded)
assert(dispatchedIn() == main, "yielded")
assert(select(2, coroutine.resume(yielded)) == "resumed")

-- Waiting in a resume (by coroutine.resume or a wrapped function) of the
-- coroutine that dispatches: the call runs on the waiting one, and both go
-- on as before. The running one itself is not used.
for _, how in ipairs({"resume", "wrap"}) do
    local seen = {}
    local outer
    outer = coroutine.create(function()
        local inner = function()
            seen.fromInner = dispatchedIn()
            seen.outerStatus = coroutine.status(outer)
            coroutine.yield("inner yielded")
            return "inner done"
        end
        local first, second
        if how == "resume" then
            local co = coroutine.create(inner)
            first = select(2, coroutine.resume(co))
            second = select(2, coroutine.resume(co))
        else
            local step = coroutine.wrap(inner)
            first = step()
            second = step()
        end
        seen.fromOuter = dispatchedIn()
        return first .. ", " .. second
    end)
    oxy.thread.setCurrentCo(outer)
    local done, result = coroutine.resume(outer)
    assert(done and result == "inner yielded, inner done", how .. ": " .. tostring(result))
    assert(seen.fromInner == outer, how .. ": the waiting coroutine takes the call")
    assert(seen.outerStatus == "normal", how)
    assert(seen.fromOuter == main, how .. ": the running coroutine is not used")
end

-- A listener's error inside the chosen coroutine reaches the dispatching code.
local e = oxy.EventDispatcher()
e:addEvent(id, function() error("listener failed") end)
local waiting = coroutine.create(function() end)
oxy.thread.setCurrentCo(waiting)
expect_error(function() e:dispatchEvent(id) end, "listener failed")
assert(coroutine.status(waiting) == "suspended" and coroutine.resume(waiting))

-- The choice keeps its coroutine: one the script no longer holds is not
-- collected while chosen.
oxy.thread.setCurrentCo(coroutine.create(function() end))
collectgarbage()
collectgarbage()
local kept = dispatchedIn()
assert(kept ~= main and coroutine.status(kept) == "suspended")

-- Nil or nothing clears the choice; a wrong value is refused and leaves it.
local chosen = coroutine.create(function() end)
oxy.thread.setCurrentCo(chosen)
for _, bad in ipairs({5, {}, "co", true, print}) do
    expect_error(function() oxy.thread.setCurrentCo(bad) end, "not thread")
    assert(dispatchedIn() == chosen)
end
oxy.thread.setCurrentCo(nil)
assert(dispatchedIn() == main)
oxy.thread.setCurrentCo(chosen)
oxy.thread.setCurrentCo()
assert(dispatchedIn() == main)
-- The main state itself may be chosen.
oxy.thread.setCurrentCo(main)
assert(dispatchedIn() == main)

-- init only checks its argument.
assert(select("#", oxy.thread.init(chosen)) == 0)
assert(dispatchedIn() == main)
for _, bad in ipairs({nil, 5, {}}) do
    expect_error(function() oxy.thread.init(bad) end, "not thread")
end
expect_error(function() oxy.thread.init() end, "not thread")
