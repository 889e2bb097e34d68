-- What a script gets wrong, and queries that cannot be answered.
expect_error(function() oxy.network.Server("bad", {}) end, "string or number")
expect_error(function() oxy.network.Server("bad", 12.5) end, "whole port number")

local lonely = oxy.network.Client("lonely", "127.0.0.1:" .. free_port())
frames_for(50)
assert(not lonely:connected())
local q = lonely:sendQuery("nobody")
assert(not q:busy() and q:error(), "no link: failed at once")
expect_error(function() lonely:sendQuery(function() end) end, "unsupported data types")

-- A server that never answers: the query times out.
local port = free_port()
local silent = oxy.network.Server("silent", port)
frames_until(function() return silent:started() end)
local client = oxy.network.Client("asker", "127.0.0.1:" .. port)
frames_until(function() return client:connected() end)
local waiting = client:sendQuery("hello?")
assert(waiting:busy())
frames_until(function() return not waiting:busy() end)
assert(waiting:error())

-- The client moved elsewhere: the query on the old link is cancelled.
local stuck = client:sendQuery("left behind")
oxy.network.Client("asker", "127.0.0.1:" .. free_port())
frames_until(function() return not stuck:busy() end)
local failed, why = stuck:error()
assert(failed and why == "link closed", tostring(why))
assert(select("#", stuck:result()) == 0, "no result: no value at all")

-- A port written as a string is an address without a port: the server does
-- not listen (and says so on the standard error stream) instead of taking
-- any free port.
local digits = oxy.network.Server("digits", tostring(free_port()))
frames_for(150)
assert(not digits:started())
