-- Containers nested far deeper than a stack of destructors goes are let go
-- of like any others: cleared from a named map, replaced, or dropped with
-- their last Lua value, and the store goes on.
local share = oxy.share
local levels = 25000

local function nestedMaps()
    local top = share.Map()
    local m = top
    for _ = 1, levels do
        local inner = share.Map()
        m.inner = inner
        m = inner
    end
    m.last = "bottom"
    return top
end

local function nestedSequences()
    local top = share.Vector()
    local v = top
    for i = 1, levels do
        local inner = i % 2 == 0 and share.Vector() or share.Queue()
        v:push_back(inner)
        v = inner
    end
    return top
end

-- cleared from a named map
local named = share.get("deep.nest")
named.maps = nestedMaps()
collectgarbage()
share.clear(named)
assert(#named == 0)

-- replaced by a scalar
named.sequences = nestedSequences()
collectgarbage()
named.sequences = 1
assert(named.sequences == 1)

-- dropped with the last Lua value
local dropped = nestedMaps()
dropped = nil
collectgarbage()
collectgarbage()

named.after = "still here"
assert(share.get("deep.nest").after == "still here")
