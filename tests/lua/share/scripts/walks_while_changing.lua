-- A walk keeps its last key or its next element number: the container may
-- change between two steps and the walk goes on from there.
local share = oxy.share
local m = share.Map()
for _, key in ipairs({"a", "b", "c", "d"}) do m[key] = key end
local seen = {}
for key in pairs(m) do
    seen[#seen + 1] = key
    if key == "b" then m.b = nil; m.c = nil; m.bb = "new" end
end
assert(table.concat(seen) == "abbbd", table.concat(seen))

-- Every key erased during the walk: it ends.
seen = {}
for key in pairs(m) do seen[#seen + 1] = key; share.clear(m) end
assert(#seen == 1 and #m == 0)

local v = share.Vector()
for i = 1, 4 do v:push_back(i) end
seen = {}
for number, value in pairs(v) do
    seen[#seen + 1] = number .. ":" .. value
    if number == 2 then v:pop_back(); v:pop_back(); v:push_back(9) end
end
assert(table.concat(seen, ",") == "1:1,2:2,3:9", table.concat(seen, ","))

local q = share.Queue()
for i = 1, 3 do q:push_back(i) end
seen = {}
for number, value in pairs(q) do
    seen[#seen + 1] = number .. ":" .. value
    if number == 1 then q:push_front(0) end
end
assert(table.concat(seen, ",") == "1:1,2:1,3:2,4:3", table.concat(seen, ","))

-- The walk holds its container: it outlives every other holder.
local walk = pairs((function() local lone = share.Vector(); lone:push_back("only"); return lone end)())
collectgarbage()
collectgarbage()
local number, value = walk()
assert(number == 1 and value == "only" and walk() == nil)
