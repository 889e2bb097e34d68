-- An error raised by a handler leaves the frame that delivers the event, with
-- its text; the request has ended all the same.
local r = oxy.HttpRequestTask():setUrl(http_url("/bytes/10"))
r:addOnComplete(function() error("handler broke") end)
r:run()
expect_error(function() frames_until(function() return not r:busy() end) end, "handler broke")
assert(r:getStatus() == oxy.AsyncTask.status_completed)

expect_error(function() r:addOnComplete() end, "function expected")
expect_error(function() r:addOnError("not a function") end, "function expected")
