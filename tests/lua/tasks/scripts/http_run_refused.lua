-- run on a request whose transfer still runs is refused with an error; the
-- running transfer goes on and ends once.
local r = oxy.HttpRequestTask():setUrl(http_url("/delay/50"))
local ends = 0
r:addOnComplete(function() ends = ends + 1 end)
r:addOnError(function() ends = ends + 1 end)
r:run()
expect_error(function() r:run() end, "the task is still running")
-- A status set by hand does not fool the guard.
r:setStatus(oxy.AsyncTask.status_completed)
expect_error(function() r:run() end, "the task is still running")
frames_until(function() return ends > 0 end)
frames(5)
assert(ends == 1 and r:getStatus() == oxy.AsyncTask.status_completed)
assert(r:getResponse() == "ok")

-- Once ended it may run again.
r:run()
frames_until(function() return ends == 2 end)
assert(r:getResponse() == "ok")
