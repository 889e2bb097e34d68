-- A handler that fails is reported and ends only its own call: the other
-- handlers still run, and so does the link.
local port = free_port()
local server = oxy.network.Server("errors", port)
local seen = 0
server:addOnRx(function(q) error("a broken handler") end)
expect_error(function() server:addOnRx("not a function") end, "function expected, got string")
server:addOnRx(function(q) seen = seen + 1; q:sendResult("still here") end)
frames_until(function() return server:started() end)
local client = oxy.network.Client("errors", "127.0.0.1:" .. port)
frames_until(function() return client:connected() end)
for round = 1, 2 do
    local q = client:sendQuery(round)
    frames_until(function() return not q:busy() end)
    assert(q:result() == "still here" and seen == round)
end
