-- toJSON and fromJSON leave the collector's pace as they found it: after a
-- collection the collector waits until about as much as the live heap has
-- been allocated again before it starts the next cycle, and calls that
-- allocate far less start none. (A call that stopped and restarted the
-- collector took that allowance away: each later allocation stepped it, and
-- a few calls ran a whole cycle of the world's objects.)
local u = oxy.utils

-- A live heap of some size: the allowance after a collection is about as large.
local kept = {}
for i = 1, 20000 do
    kept[i] = {i}
end

-- Texts longer than the strings Lua keeps once, so that every call allocates.
local value = {"a text longer than the short strings that Lua keeps only once"}
local text = u.toJSON(value)

local function startsNoCycle(call, what)
    local finalized = false
    collectgarbage()
    setmetatable({}, {__gc = function() finalized = true end})
    for _ = 1, 200 do
        call()
    end
    assert(not finalized, what .. " started a collection")
    collectgarbage()
    assert(finalized, "the collection found the garbage")
end

startsNoCycle(function() u.toJSON(value) end, "toJSON")
startsNoCycle(function() u.toJSON(value, true) end, "toJSON pretty")
startsNoCycle(function() u.fromJSON(text) end, "fromJSON")
assert(#kept == 20000)
