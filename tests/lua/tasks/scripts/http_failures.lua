-- Requests that fail: any status but 200, and no answer at all. The status
-- becomes 3, the failure handlers are called, and the body of the answer
-- stays readable.
local ERROR = 0x4554410A

local cases = {
    {path = "/status/404", body = "status 404"},
    {path = "/status/500", body = "status 500"},
    {path = "/status/204", body = ""},
    {path = "/no/such/path", body = "no such path"},
}
for _, case in ipairs(cases) do
    local r = oxy.HttpRequestTask():setUrl(http_url(case.path))
    local completed, failure = false, nil
    r:addOnComplete(function() completed = true end)
    r:addOnError(function(data, event) failure = {data, event:getType(), r:getStatus()} end, case.path)
    r:run()
    frames_until(function() return failure ~= nil end)
    assert(not completed, case.path)
    assert(failure[1] == case.path and failure[2] == ERROR and failure[3] == oxy.AsyncTask.status_failed, case.path)
    assert(r:getStatus() == oxy.AsyncTask.status_failed and not r:busy())
    assert(r:getResponse() == case.body, case.path .. ": " .. r:getResponse())
end

-- Nobody listens on port 1 of the loopback: no answer at all.
local refused = oxy.HttpRequestTask():setUrl("http://127.0.0.1:1/")
local ended = false
refused:addOnError(function() ended = true end)
refused:run()
frames_until(function() return ended end)
assert(refused:getStatus() == oxy.AsyncTask.status_failed and refused:getResponse() == "")

-- Not an address at all: the request still fails through its event.
local nonsense = oxy.HttpRequestTask():setUrl("not a url")
local nonsenseEnded = false
nonsense:addOnError(function() nonsenseEnded = true end)
nonsense:run()
frames_until(function() return nonsenseEnded end)
assert(nonsense:getStatus() == oxy.AsyncTask.status_failed)
