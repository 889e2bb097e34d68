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

-- Each failure tells its handlers why, after the event: the reason (what the
-- log says) and the HTTP status of the answer, nil when none came. A
-- response may hold 16 MiB; one announced larger is not read at all.
local reasons = {
    {path = "/status/404", reason = "^HTTP status 404$", status = 404},
    {path = "/cut/1000", reason = "^transfer closed with 500 bytes remaining to read$", status = 200},
    {url = "http://127.0.0.1:1/", reason = "Couldn't connect to server$", status = nil},
    {path = "/file/" .. (16 * 1024 * 1024 + 1), reason = "^the answer is larger than 16777216 bytes$", status = 200},
}
for _, case in ipairs(reasons) do
    local url = case.url or http_url(case.path)
    local r = oxy.HttpRequestTask():setUrl(url)
    local got
    r:addOnError(function(...)
        got = table.pack(...)
        got[2] = got[2]:getType()  -- the event is lent for the call only
    end, "mine")
    r:run()
    frames_until(function() return got ~= nil end)
    assert(got.n == 4 and got[1] == "mine" and got[2] == ERROR, url)
    assert(type(got[3]) == "string" and got[3]:find(case.reason), url .. ": " .. tostring(got[3]))
    assert(got[4] == case.status, url .. ": " .. tostring(got[4]))
    assert(#r:getResponse() <= 16 * 1024 * 1024)
end

-- A response read once is kept for the next read, never past a new run:
-- two answers of the same length are told apart.
local again = oxy.HttpRequestTask():setUrl(http_url("/status/404"))
local runs = 0
again:addOnError(function() runs = runs + 1 end)
again:run()
frames_until(function() return runs == 1 end)
assert(again:getResponse() == "status 404" and again:getResponse() == "status 404")
again:setUrl(http_url("/status/500")):run()
frames_until(function() return runs == 2 end)
assert(again:getResponse() == "status 500", again:getResponse())

-- An error event a script dispatches itself is no failure of the request:
-- its handlers get nil for the reason and the status, and nothing is logged.
local own = oxy.HttpRequestTask()
local told
own:addOnError(function(...) told = table.pack(...) end, "own")
own:dispatchEvent(ERROR)
assert(told and told.n == 4 and told[1] == "own" and told[3] == nil and told[4] == nil)
