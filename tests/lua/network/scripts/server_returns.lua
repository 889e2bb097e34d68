-- A server that goes away and comes back while the client waits: what was
-- waiting fails, the client reconnects by itself, and new queries are
-- answered. Only the link's end fails what waits here, however slowly the
-- frames run: the time-out is far away.
set_query_timeout(60000)
local port = free_port()
local function serve(answer)
    local server = oxy.network.Server("coming back", port)
    server:addOnRx(function(q) if answer then q:sendResult(answer) end end)
    frames_until(function() return server:started() end)
    return server
end
local server = serve(nil)
local client = oxy.network.Client("waiting", "127.0.0.1:" .. port)
local connects, disconnects = 0, 0
client:addOnConnect(function() connects = connects + 1 end)
client:addOnDisconnect(function() disconnects = disconnects + 1 end)
frames_until(function() return client:connected() end)
local waiting = client:sendQuery("wait for me")
frames_for(20)
assert(waiting:busy())

server = nil
collectgarbage()
release_servers()
frames_until(function() return disconnects == 1 end)
assert(waiting:error() and not client:connected())

-- The same name and address with a number and with a string is one server.
server = serve("welcome back")
assert(oxy.network.Server("coming back", "127.0.0.1:" .. port):started())
frames_until(function() return connects == 2 and client:connected() end)
local q = client:sendQuery("again")
frames_until(function() return not q:busy() end)
assert(q:result() == "welcome back")
