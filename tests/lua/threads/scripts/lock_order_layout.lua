-- The image both sides of the lock-order case declare in the same order,
-- so that every world finds the counter at the same bytes.
return function()
    local s = oxy.flat_memory.Storage("lock_order")
    local m = s:create_Map()
    m.n = s:create("uint32")
    return s, m
end
