-- The addOn... methods: ids, change bits, handler arguments.

local a = oxy.Actor()
local self1, id1 = a:addOnClick(function() end)
assert(self1 == a and math.type(id1) == "integer" and id1 > 0)
local _, id2 = a:addOnTouchDown(function() end)
assert(id2 > id1, "ids count up per actor")

-- Each method listens to its event id and switches its change bit on.
local methods = {
    {"addOnClick", 0x4F540B, 0}, {"addOnTouchEnter", 0x4F540C, 0}, {"addOnTouchExit", 0x4F540D, 0},
    {"addOnTouchMove", 0x4F540E, 0}, {"addOnTouchDown", 0x4F540F, 0}, {"addOnTouchUp", 0x4F5410, 0},
    {"addOnWheelDown", 0x4F5412, 0}, {"addOnWheelUp", 0x4F5411, 0},
    {"addOnChangeAbsEnabled", 0x4E454F4D, 0}, {"addOnChangeEnabled", 0x4E454F4C, 0},
    {"addOnChangePosition", 0x4F470B, 1}, {"addOnChangeSize", 0x4F470C, 2},
    {"addOnChangeAlpha", 0x4F4712, 128}, {"addOnChangeAnchor", 0x4F4710, 32},
    {"addOnChangeParent", 0x4F470F, 16}, {"addOnChangePriority", 0x4F4711, 64},
    {"addOnChangeRotate", 0x4F470E, 8}, {"addOnChangeScale", 0x4F470D, 4},
}
for _, m in ipairs(methods) do
    local name, id, bit = table.unpack(m)
    local target = oxy.Actor()
    local calls = {}
    target[name](target, function(data, event) calls[#calls + 1] = {data, event:getType()} end, "d")
    assert(scenetest.changeMask(target) == bit, name .. " switches on its change bit only")
    scenetest.send(target, id)
    assert(#calls == 1 and calls[1][1] == "d" and calls[1][2] == id, name .. " hears its event id")
end

-- Touch handlers receive oxy.TouchEvent, change handlers oxy.Event; data nil when none.
local got = {}
local t = oxy.Actor()
t:addOnClick(function(data, e) got.data = data; got.kind = getmetatable(e).___type end)
scenetest.send(t, 0x4F540B)
assert(got.data == nil and got.kind == "class<oxy.TouchEvent>")

-- A position listener fires once per change and not for the same position.
local moves = 0
local p = oxy.Actor()
p:addOnChangePosition(function() moves = moves + 1 end)
p:setX(5); p:setX(5); p:setPosition(5, 0); p:setY(1)
assert(moves == 2)

-- Only the scale bit: moving dispatches nothing.
local scaled, moved = 0, 0
local s = oxy.Actor()
s:addOnChangeScale(function() scaled = scaled + 1 end)
s:addOnChangeEnabled(function() moved = moved + 1 end)
s:setX(3); s:setScale(2)
assert(scaled == 1 and moved == 0)

-- Two installs, two calls; removal by id through the dispatcher member.
local count = 0
local h = function() count = count + 1 end
local d = oxy.Actor()
local _, first = d:addOnClick(h)
d:addOnClick(h)
scenetest.send(d, 0x4F540B)
assert(count == 2)
d:removeEvent(first)
scenetest.send(d, 0x4F540B)
assert(count == 3)

-- A handler's error leaves the dispatch as an error.
local bad = oxy.Actor()
bad:addOnClick(function() error("handler broke") end)
expect_error(function() scenetest.send(bad, 0x4F540B) end, "handler broke")

-- A listener method without a handler, or with one that cannot be called,
-- is an argument error.
expect_error(function() oxy.Actor():addOnClick() end, "bad argument #1 to 'addOnClick' (function expected, got no value)")
expect_error(function() oxy.Actor():addOnClick(nil) end, "function expected, got nil")
