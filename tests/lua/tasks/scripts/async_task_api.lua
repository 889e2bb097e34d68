-- oxy.AsyncTask: the status constants, the status as a plain value, busy,
-- and what the class refuses.
local Task = oxy.AsyncTask

assert(Task.status_not_started == 0 and Task.status_inprogress == 1)
assert(Task.status_completed == 2 and Task.status_failed == 3)
assert(math.type(Task.status_failed) == "integer")
expect_error(function() Task.status_failed = 7 end, "read-only")
assert(Task.status_failed == 3)
expect_error(function() return Task() end, "attempt to call")

-- A request is a task and a dispatcher.
local r = oxy.HttpRequestTask()
assert(r:getStatus() == Task.status_not_started and r:busy() == false)

local cases = {
    {status = 1, busy = true},
    {status = 5, busy = false},
    {status = 2, busy = false},
    {status = -1, busy = false},
    {status = 0, busy = false},
    {status = 2147483647, busy = false},
    {status = -2147483648, busy = false},
}
for _, case in ipairs(cases) do
    assert(r:setStatus(case.status) == r, "setStatus returns the task")
    assert(r:getStatus() == case.status, case.status)
    assert(math.type(r:getStatus()) == "integer")
    assert(r:busy() == case.busy, case.status)
end

-- A status set by hand sends no event.
local heard = 0
r:addOnComplete(function() heard = heard + 1 end)
r:setStatus(Task.status_completed)
frames(3)
assert(heard == 0)

r:setStatus(4)
expect_error(function() r:setStatus(1.5) end, "number has no integer representation")
expect_error(function() r:setStatus("busy") end, "number expected")
expect_error(function() r:setStatus() end, "number expected")
expect_error(function() r:setStatus(2147483648) end, "out of range")
assert(r:getStatus() == 4, "a refused status leaves the old one")

-- Methods want a task as their receiver.
expect_error(function() r.getStatus({}) end, "bad argument #1 to 'getStatus' (oxy.AsyncTask expected, got table)")
expect_error(function() r.busy(5) end, "bad argument #1 to 'busy' (oxy.AsyncTask expected, got number)")
expect_error(function() r.run(oxy.EventDispatcher()) end, "bad argument #1 to 'run' (oxy.AsyncTask expected, got oxy.EventDispatcher)")

-- The dispatcher's own names work on a task.
assert(r:setName("named") == r)
local id = oxy.EventDispatcher.makeEventID()
local got
r:addEvent(id, function(data, event) got = event:getType() end)
r:dispatchEvent(id)
assert(got == id)
