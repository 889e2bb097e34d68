-- Values that have no item fail with their type's text and leave the
-- addressed container as it was.
local share = oxy.share
local m = share.Map()
m.keep = 1
local v = share.Vector()
v:push_back("keep")

local refused = {
    {"type nil not supported", function() v:push_back(nil) end},
    {"type none not supported", function() v:push_back() end},
    {"type function not supported", function() m.f = print end},
    {"type function not supported", function() m.t = {a = {b = {c = print}}} end},
    {"type thread not supported", function() m.co = coroutine.create(print) end},
    {"type userdata not supported", function() m.file = io.stdout end},
    {"type function not supported", function() share.Queue():push_front(print) end},
    {"string expected, got boolean", function() m.t = {1, 2, [true] = 3} end},
    {"string expected, got table", function() m.t = {[{}] = 1} end},
    {"string expected, got boolean", function() m[true] = 1 end},
    {"string expected, got nil", function() return m[nil] end},
}
for _, case in ipairs(refused) do expect_error(case[2], case[1]) end
assert(#m == 1 and m.keep == 1 and m.t == nil, "the map is unchanged")
assert(#v == 1 and v:get(1) == "keep", "the vector is unchanged")

-- A table that holds itself, directly or deeper, has no map.
local loop = {}
loop.self = loop
expect_error(function() m.loop = loop end, "structure contains itself")
local deep = {a = {b = {}}}
deep.a.b.back = deep
expect_error(function() v:push_back(deep) end, "structure contains itself")
-- A table met twice along different branches is copied twice.
local shared = {x = 1}
m.twice = {left = shared, right = shared}
assert(m.twice.left.x == 1 and m.twice.right.x == 1)

-- Nesting past the bound ends with an error, not with the stack.
local nested = {}
local at = nested
for _ = 1, 1000 do at.next = {}; at = at.next end
expect_error(function() m.nested = nested end, "structure nested too deeply")
assert(m.nested == nil and m.loop == nil)

-- Objects of the wrong class are the kit's error.
expect_error(function() share.Vector.get(share.Queue(), 1) end, "expected")
expect_error(function() share.clear(share.Vector()) end, "expected")
expect_error(function() share.clear() end, "expect userdata")
-- Element numbers must be integral.
expect_error(function() v:get(1.5) end, "number has no integer representation")
expect_error(function() v:set("x", 1) end, "number expected")
