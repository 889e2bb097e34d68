-- Maps nested far deeper than a stack of destructors goes (maps take no
-- bytes, so the image does not bound them) are let go of with the storage
-- that holds them, and a storage opened after them works.
local fm = oxy.flat_memory
do
    local s = fm.Storage("deep_nest")
    local top = s:create_Map()
    local m = top
    for _ = 1, 30000 do
        local inner = s:create_Map()
        m.inner = inner
        m = inner
    end
    m.last = s:create("uint8")
end
collectgarbage()
collectgarbage()

local s = fm.Storage("deep_nest_after")
local m = s:create_Map()
m.x = s:create("uint8")
assert(m.x == 0)
