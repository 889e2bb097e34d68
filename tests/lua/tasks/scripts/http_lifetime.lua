-- A request whose script dropped every reference still ends and calls its
-- handlers: the HTTP worker holds it while its transfer runs.
local ended = false
do
    local r = oxy.HttpRequestTask():setUrl(http_url("/delay/30"))
    r:addOnComplete(function(data, event) ended = event:getType() end)
    r:run()
end
collectgarbage()
collectgarbage()
frames_until(function() return ended end)
assert(ended == 0x504D430A)

-- The constructor ignores its arguments.
local r = oxy.HttpRequestTask("ignored", 5)
assert(r:getStatus() == 0 and r:getResponse() == "")
