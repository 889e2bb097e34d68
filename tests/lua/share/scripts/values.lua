-- What a stored value reads back as: kinds, the integer rule, keys, copies
-- and shared references.
local share = oxy.share
local m = share.get("values")
share.get("values").probe = 1
assert(m.probe == 1, "one name, one map")

local numbers = {
    {3.0, 3, "integer"}, {-7, -7, "integer"}, {2.5, 2.5, "float"},
    {2147483646, 2147483646, "integer"}, {-2147483647, -2147483647, "integer"},
    {2147483647, 2147483647.0, "float"}, {-2147483648, -2147483648.0, "float"},
    {2147483648, 2147483648.0, "float"}, {1e10, 1e10, "float"},
    {2^53 + 1, 9007199254740992.0, "float"}, {math.maxinteger, 2^63, "float"},
    {1/0, 1/0, "float"},
}
for _, case in ipairs(numbers) do
    m.n = case[1]
    assert(m.n == case[2] and math.type(m.n) == case[3],
        string.format("%s read back as %s (%s)", case[1], m.n, math.type(m.n)))
end
m.nan = 0/0
assert(m.nan ~= m.nan, "NaN stays NaN")
m.flag = false
assert(m.flag == false and math.type(m.flag) == nil)
m.bytes = "a\0b"
assert(m.bytes == "a\0b" and #m.bytes == 3, "zero bytes kept")

-- Keys: numbers in their Lua string form.
m[1] = "one"
assert(m["1"] == "one")
m[2.0] = "float key"
assert(m["2.0"] == "float key" and m["2"] == nil)
m[1.5] = "x"
assert(m["1.5"] == "x")

-- A table is copied into a new map, deeply; later changes stay out.
local t = {n = 4, inner = {deep = "yes"}, [3] = "three"}
m.copy = t
t.n = 5
t.inner.deep = "no"
local copy = m.copy
assert(copy.n == 4 and math.type(copy.n) == "integer" and copy.inner.deep == "yes" and copy["3"] == "three")
assert(tostring(copy):find("share map, size=3", 1, true), tostring(copy))
-- When two keys give the same text, one of them wins; there is one key.
m.twice = {[1] = "a", ["1"] = "b"}
assert(#m.twice == 1 and (m.twice["1"] == "a" or m.twice["1"] == "b"))

-- Containers are stored by reference.
local v = share.Vector()
local q = share.Queue()
local inner = share.Map()
m.v, m.q, m.inner = v, q, inner
v:push_back(1)
q:push_front("f")
inner.k = "later"
assert(m.v:get(1) == 1 and m.q:get(1) == "f" and m.inner.k == "later")
m.v:push_back(2)
assert(#v == 2, "the value read back names the same vector")

-- nil removes; a missing key is no error.
local before = #m
m.missing = nil
assert(#m == before)
m.flag = nil
assert(m.flag == nil and #m == before - 1)

-- Walks go in key order.
local w = share.Map()
w.b, w.a, w["10"] = 1, 2, 3
local order = {}
for key, value in pairs(w) do order[#order + 1] = key .. "=" .. value end
assert(table.concat(order, ",") == "10=3,a=2,b=1", table.concat(order, ","))
