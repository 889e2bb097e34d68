-- A GET that completes: its response arrives whole, zero bytes included, and
-- its completion handlers are called with their data and the event.
local COMPLETE, ERROR = 0x504D430A, 0x4554410A

local function pattern(n)
    local bytes = {}
    for i = 0, n - 1 do bytes[#bytes + 1] = string.char(i % 251) end
    return table.concat(bytes)
end

local r = oxy.HttpRequestTask()
assert(r:setUrl(http_url("/bytes/1000")) == r)
assert(r:getResponse() == "", "nothing before the run")

local calls = {}
local function first(data, event)
    calls[#calls + 1] = {"first", data, event:getType(), r:getStatus()}
    -- The target reaches Lua as the request it is.
    local target = event:getTarget()
    assert(target:getStatus() == oxy.AsyncTask.status_completed and target:getResponse() == r:getResponse())
end
local function second(data, event) calls[#calls + 1] = {"second", data, event:getType()} end
local self, id = r:addOnComplete(first)
assert(self == r and math.type(id) == "integer")
local _, id2 = r:addOnComplete(second, {tag = "data"})
assert(id2 ~= id)
local failed = false
r:addOnError(function() failed = true end)

assert(r:run() == r)
assert(r:busy() and r:getStatus() == oxy.AsyncTask.status_inprogress)
frames_until(function() return not r:busy() end)

assert(r:getStatus() == oxy.AsyncTask.status_completed)
assert(not failed)
assert(#calls == 2, "both handlers")
assert(calls[1][1] == "first" and calls[1][2] == nil and calls[1][3] == COMPLETE)
assert(calls[1][4] == oxy.AsyncTask.status_completed, "the status is set before the event")
assert(calls[2][1] == "second" and calls[2][2].tag == "data" and calls[2][3] == COMPLETE)
local body = r:getResponse()
assert(#body == 1000 and body == pattern(1000), "every byte, zero bytes included")
assert(body:find("\0", 1, true) == 1)

-- A handler added after the end is not called for that end.
local late = false
r:addOnComplete(function() late = true end)
frames(5)
assert(not late)

-- A second run starts a new transfer with an empty response.
r:setUrl(http_url("/bytes/300"))
r:run()
assert(r:getResponse() == "", "emptied at the start")
frames_until(function() return not r:busy() end)
assert(r:getResponse() == pattern(300))
assert(late and #calls == 4)
