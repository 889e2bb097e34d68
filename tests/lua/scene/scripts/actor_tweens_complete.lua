-- Removing tweens with complete: each runs to its end, fires its done
-- callback, and leaves its holder at once, on the stage or off it, so that
-- getTween no longer finds it; an endless tween is not ended and stays.

local P = oxy.ShaderBasePre
local holders = {
    actor = {
        make = function() return oxy.Actor() end,
        tween = function() return oxy.Actor.TweenX(10) end,
        other = function() return oxy.Actor.TweenY(10) end,
        value = function(h) return h:getX() end,
    },
    piece = {
        make = function() return P():setUniform("u", 0):setUniform("v", 0) end,
        tween = function() return P.TweenUniform("u", 10) end,
        other = function() return P.TweenUniform("v", 10) end,
        value = function(h) return h:getUniform("u") end,
    },
}
local removals = {
    byName = function(h) return h:removeTweensByName("fade", true) end,
    all = function(h) return h:removeTweens(true) end,
}
for holderName, kind in pairs(holders) do
    for removalName, remove in pairs(removals) do
        local label = holderName .. ", " .. removalName
        local h = kind.make()
        local tween = kind.tween():setName("fade")
        local done = 0
        tween:addDoneCallback(function() done = done + 1 end)
        h:addTween(tween)
        local endless = kind.other():setName("fade"):setLoops(-1):setDuration(777)
        h:addTween(endless)
        assert(remove(h) == h, label)
        assert(done == 1 and tween:isDone(), label .. ": done at once")
        assert(math.abs(kind.value(h) - 10) < 1e-6, label .. ": at its end value")
        assert(h:getTween("fade"):getDuration() == 777, label .. ": the finished tween is gone, the endless one stays")
        h:removeTween(endless)
        assert(select("#", h:getTween("fade")) == 0, label)
    end
end

-- The actor's list is empty at once: no update needed.
local a = oxy.Actor()
a:addTween(oxy.Actor.TweenY(5):setName("y"))
a:removeTweensByName("y", true)
assert(scenetest.countTweens(a) == 0 and a:getY() == 5)
