-- The numbered containers: element numbers, pushes, pops and the value
-- that set gives back.
local share = oxy.share
local q = share.Queue()
q:push_back(1)
q:push_front(2)
assert(q:get(1) == 2 and q:get(2) == 1 and #q == 2)
assert(tostring(q) == "share queue, size=2", tostring(q))

-- Outside 1 to the size: no value at all, nothing changed.
for _, number in ipairs({0, 3, -1, math.mininteger}) do
    assert(select("#", q:get(number)) == 0, number)
    assert(select("#", q:set(number, "x")) == 0, number)
end
assert(#q == 2 and q:get(1) == 2)
-- The value of set outside the range is not even converted.
assert(select("#", q:set(5, print)) == 0)
expect_error(function() q:set(1, print) end, "type function not supported")
local given = "s"
assert(q:set(1, given) == given and select("#", q:set(1, given)) == 1 and q:get(1) == "s")
-- Element numbers take their low 32 bits.
assert(q:get(2^32 + 2) == 1 and select("#", q:get(2^32)) == 0)

assert(q:pop_front() == "s" and q:pop_back() == 1 and #q == 0)
assert(select("#", q:pop_front()) == 0 and select("#", q:pop_back()) == 0)

local v = share.Vector()
assert(select("#", v:pop_back()) == 0)
v:push_back({k = 1})
local popped = v:pop_back()
assert(popped.k == 1 and tostring(popped) == "share map, size=1", "a popped map lives on in its userdata")
assert(#v == 0 and v.push_front == nil, "a vector has no front")
for i = 1, 5 do v:push_back(i * 10) end
assert(#v == 5 and tostring(v) == "share vector, size=5" and v:get(5) == 50)
v:clear()
assert(#v == 0 and select("#", v:get(1)) == 0)
q:push_back(1)
q:clear()
assert(#q == 0)

-- Walks yield the element numbers from 1 and the elements.
for i = 1, 3 do v:push_back(i); q:push_back(-i) end
local seen = {}
for number, value in pairs(v) do seen[#seen + 1] = number .. ":" .. value end
for number, value in pairs(q) do seen[#seen + 1] = number .. ":" .. value end
assert(table.concat(seen, ",") == "1:1,2:2,3:3,1:-1,2:-2,3:-3", table.concat(seen, ","))
