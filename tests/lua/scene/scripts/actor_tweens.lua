-- Tween factories and methods: defaults, start values read at start,
-- wrapped coordinates, refusals.

local function near(x, y) return math.abs(x - y) < 1e-4 end

-- Defaults: 100 ms, one loop, linear, no delay; arrives as oxy.Tween.
local tw = oxy.Actor.TweenX(100)
assert(getmetatable(tw).___type == "class<oxy.Tween>")
assert(tw:getDuration() == 100 and tw:getLoops() == 1 and tw:getDelay() == 0 and tw:getEase() == 1)
assert(not tw:isStarted())

-- Half of the duration gives half of the way.
local a = oxy.Actor()
assert(a:addTween(tw) == a)
scenetest.update(a, 50)
assert(near(a:getX(), 50), a:getX())
scenetest.update(a, 50)
assert(near(a:getX(), 100))

-- The start value is taken when the tween starts, not when it is made.
local b = oxy.Actor()
local late = oxy.Actor.TweenX(100)
b:setX(40)
b:addTween(late)
scenetest.update(b, 50)
assert(near(b:getX(), 70))

-- Every factory reaches its property: {factory, args, getter(s), target}.
local cases = {
    {"TweenY", {10}, function(x) return x:getY() end, 10},
    {"TweenW", {30}, function(x) return x:getW() end, 30},
    {"TweenH", {20}, function(x) return x:getH() end, 20},
    {"TweenRotation", {1}, function(x) return x:getRotation() end, 1},
    {"TweenRotationDegrees", {90}, function(x) return x:getRotationDegrees() end, 90},
    {"TweenScaleX", {3}, function(x) return x:getScaleX() end, 3},
    {"TweenScaleY", {0.5}, function(x) return x:getScaleY() end, 0.5},
    {"TweenScale", {2}, function(x) return x:getScaleX() + x:getScaleY() end, 4},
    {"TweenPosition", {7, 9}, function(x) return x:getX() * 100 + x:getY() end, 709},
    {"TweenAlpha", {100}, function(x) return x:getAlpha() end, 100},
    {"TweenAlpha", {300}, function(x) return x:getAlpha() end, 255},
    {"TweenAlpha", {-1}, function(x) return x:getAlpha() end, 0},
}
for _, case in ipairs(cases) do
    local factory, args, read, want = table.unpack(case)
    local actor = oxy.Actor()
    if factory == "TweenAlpha" and want == 255 then actor:setAlpha(0) end
    actor:addTween(oxy.Actor[factory](table.unpack(args)))
    scenetest.update(actor, 100)
    assert(near(read(actor), want), factory .. ": " .. tostring(read(actor)))
end

-- Static factories through a derived class; a colon call fails the number check.
assert(oxy.Stage.TweenX == oxy.Actor.TweenX)
expect_error(function() oxy.Actor.TweenX(a, 1) end, "number expected")
expect_error(function() oxy.Actor:TweenX(1) end, "number expected")
expect_error(function() oxy.Actor.TweenAlpha(1.5) end, "number has no integer representation")

-- Wrapped coordinates: 250 in [0, 100] from 0.
local w = oxy.Actor()
w:addTween(oxy.Actor.TweenXMod(250, 0, 100))
scenetest.update(w, 50)
assert(near(w:getX(), 25), w:getX())
scenetest.update(w, 50)
assert(near(w:getX(), 50))
local below = oxy.Actor()
below:addTween(oxy.Actor.TweenYMod(-30, 0, 100))
scenetest.update(below, 100)
assert(near(below:getY(), 70))
local edge = oxy.Actor()
edge:addTween(oxy.Actor.TweenXMod(100, 0, 100))
scenetest.update(edge, 100)
assert(near(edge:getX(), 100), "the high end itself is not wrapped")
expect_error(function() oxy.Actor.TweenXMod(1, 5, 5) end, "TweenXMod: empty range")
expect_error(function() oxy.Actor.TweenYMod(1, 5, 0) end, "TweenYMod: empty range")

-- The dummy only takes time.
local dummyActor = oxy.Actor():setX(3)
local dummy = oxy.Actor.TweenDummy()
dummyActor:addTween(dummy)
scenetest.update(dummyActor, 100)
assert(dummyActor:getX() == 3)

-- getTween, removeTween, removeTweensByName, removeTweens.
local h = oxy.Actor()
local named = oxy.Actor.TweenX(10)
named:setName("slide")
h:addTween(named)
named:setDuration(77)
assert(h:getTween("slide"):getDuration() == 77)
assert(select("#", h:getTween("missing")) == 0)
assert(h:removeTween(named) == h and scenetest.countTweens(h) == 0)
local n2 = oxy.Actor.TweenX(10); n2:setName("n")
h:addTween(n2)
h:addTween(oxy.Actor.TweenY(10))
assert(h:removeTweensByName("n") == h and scenetest.countTweens(h) == 1)
assert(h:getX() == 0, "removing does not complete")
local y = oxy.Actor.TweenY(10)
h:removeTweens()
h:addTween(y)
assert(h:removeTweens(true) == h)
assert(near(h:getY(), 10), "complete runs the tween to its end")
scenetest.update(h, 1)
assert(scenetest.countTweens(h) == 0)

-- Tweens are required.
expect_error(function() h:addTween(nil) end, "expect userdata, got nil")
expect_error(function() h:addTween(oxy.Actor()) end, "class<oxy.Tween> expected, got class<oxy.Actor>")
expect_error(function() h:removeTween() end, "expect userdata, got no value")

-- A tween that fits only one class of client is refused elsewhere, and the
-- actor is left untouched.
local plainActor = oxy.Actor()
expect_error(function() plainActor:addTween(scenetest.levelOneTween(5)) end,
             "addTween: this tween animates a LevelOne, not this actor")
assert(scenetest.countTweens(plainActor) == 0)
-- Starting it by hand or giving it the wrong client is refused the same way.
expect_error(function() scenetest.levelOneTween(5):start(plainActor) end,
             "start: this tween animates a LevelOne, not this actor")
expect_error(function() scenetest.levelOneTween(5):setClient(plainActor) end,
             "setClient: this tween animates a LevelOne, not this actor")
assert(scenetest.levelOneTween(5):setClient(nil) ~= nil, "a tween can always drop its client")
local fits = scenetest.levelOne()
fits:addTween(scenetest.levelOneTween(5))
scenetest.update(fits, 100)
assert(near(fits:getX(), 5))
