-- Sets a hook of its own for every call, return and line, and a count,
-- then never reaches a sleep.
local calls = 0
debug.sethook(function() calls = calls + 1 end, "crl", 100000)
oxy.share.get("stubborn").spin_hooked = true
while true do local x = math.abs(1) end
