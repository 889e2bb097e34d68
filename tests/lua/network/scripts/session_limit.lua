-- A server that keeps two sessions and five clients of it: two are told
-- connected, the other three are refused and never told so while they
-- wait, backing off; when a session ends, a waiting client takes it.
set_max_sessions(2)
local port = free_port()
local server = oxy.network.Server("two places", port)
local kept = 0
server:addOnConnect(function() kept = kept + 1 end)
server:addOnDisconnect(function() kept = kept - 1 end)
local clients, told = {}, {}
for i = 1, 5 do
    clients[i] = oxy.network.Client("floor " .. i, "127.0.0.1:" .. port)
    told[i] = 0
    clients[i]:addOnConnect(function() told[i] = told[i] + 1 end)
end
local function count(list, counted)
    local n = 0
    for i = 1, 5 do n = n + counted(list[i]) end
    return n
end
local function linked() return count(clients, function(c) return c:connected() and 1 or 0 end) end
local function connects() return count(told, function(n) return n end) end

frames_until(function() return kept == 2 and linked() == 2 end)
-- Meanwhile each refused client tries again after 100, 200, 400, 800 ms.
frames_for(1500)
assert(kept == 2 and linked() == 2 and connects() == 2,
       "told connected: " .. connects() .. ", linked: " .. linked() .. ", kept: " .. kept)

local leaving
for i = 1, 5 do if clients[i]:connected() then leaving = i break end end
oxy.network.Client("floor " .. leaving, "127.0.0.1:" .. free_port())
-- A waiting client's next try comes within its back-off (3.2 s at most).
frames_until(function() return connects() == 3 and linked() == 2 end, 8000)
assert(kept == 2 and told[leaving] == 1)
