-- clear empties a map in place: its name and every userdata naming it stay.
local share = oxy.share
local m = share.get("clear.me")
m.a, m.b = 1, {2}
local other = share.get("clear.me")
share.clear(m)
assert(#m == 0 and #other == 0 and m.a == nil)
other.c = 3
assert(share.get("clear.me").c == 3 and m.c == 3)
assert(select("#", share.clear(share.Map())) == 0)
-- Names given as numbers are their Lua string form.
share.get(12).x = "twelve"
assert(share.get("12").x == "twelve")
