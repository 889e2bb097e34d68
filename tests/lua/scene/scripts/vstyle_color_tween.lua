-- TweenColor: a static function of the class tables, a tween from the
-- colour the actor has when it starts.
assert(oxy.Sprite.TweenColor == oxy.VStyleActor.TweenColor)
assert(oxy.TextField.TweenColor == oxy.VStyleActor.TweenColor)
assert(oxy.Sprite().TweenColor == nil, "not reachable through an object")

local function channels(c)
    local v = c:getRGBA()
    return v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF
end

local tween = oxy.VStyleActor.TweenColor("black")
assert(getmetatable(tween).___type == "class<oxy.Tween>")

-- Made before the actor changes colour: starts from the colour at start.
local s = oxy.ColorRectSprite()
s:setColor(0xFFFFFFFF)
s:addTween(tween)
scenetest.update(s, 0)
scenetest.update(s, 50)
local r, g, b, a = channels(s:getColor())
assert(r == 127 and g == 127 and b == 127 and a == 255, string.format("%d %d %d %d", r, g, b, a))
scenetest.update(s, 60)
r, g, b, a = channels(s:getColor())
assert(r == 0 and g == 0 and b == 0 and a == 255)

local late = oxy.VStyleActor.TweenColor(0x00000000)
local t = oxy.TextField()
t:setColor(0xC8000000 | 0xFF)
t:addTween(late)
scenetest.update(t, 0)
scenetest.update(t, 50)
r, g, b, a = channels(t:getColor())
assert(r == 100 and g == 0 and b == 0 and a == 127, string.format("%d %d %d %d", r, g, b, a))

-- Conversion errors come before anything is made.
expect_error(function() oxy.VStyleActor.TweenColor(0.5) end, "number has no integer representation")
expect_error(function() oxy.VStyleActor.TweenColor(true) end, "expect userdata, got boolean")

-- Refused on a client that is not a VStyleActor.
expect_error(function() oxy.Actor():addTween(oxy.VStyleActor.TweenColor("red")) end, "VStyleActor")
expect_error(function() oxy.ClipRectActor():addTween(oxy.VStyleActor.TweenColor("red")) end, "VStyleActor")
