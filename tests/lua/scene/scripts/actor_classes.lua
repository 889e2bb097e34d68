-- The binding frame as scripts see it: registration with parents, down-casts
-- to the most derived class, fetch errors, undeclared fields, lifetimes.

-- Parents: an actor answers to its own, its holder's and its dispatcher's members.
local a = oxy.Actor()
assert(a.setX and a.addTween and a.removeEvent)
assert(getmetatable(a).___type == "class<oxy.Actor>")
assert(oxy.Stage.TweenX == oxy.Actor.TweenX)

-- An engine class without binding arrives as its nearest registered ancestor.
local u = scenetest.unbound()
assert(getmetatable(u).___type == "class<oxy.Actor>")

-- A bound class three levels below oxy.Actor, handed out as an actor
-- (getParent), arrives as that class.
local deep = scenetest.levelThree()
local child = oxy.Actor()
child:setParent(deep)
assert(getmetatable(child:getParent()).___type == "class<scenetest.LevelThree>")
local one = scenetest.levelOne()
child:setParent(one)
assert(getmetatable(child:getParent()).___type == "class<scenetest.LevelOne>")

-- The stage handed out as an actor arrives as oxy.Stage.
local s = oxy.Stage()
child:setParent(s)
local p = child:getParent()
assert(getmetatable(p).___type == "class<oxy.Stage>")
assert(p.setClipOuterArea)

-- Two pushes of one actor: two userdata, one engine actor.
local p1, p2 = child:getParent(), child:getParent()
assert(p1 ~= p2)
p1:setX(7)
assert(p2:getX() == 7)

-- Wrong self: a number, then an object of another class.
expect_error(function() oxy.Actor.setX(5, 1) end, "bad argument #1 to 'setX' (oxy.Actor expected, got number)")
local tween = oxy.Actor.TweenX(1)
expect_error(function() oxy.Actor.setX(tween, 1) end, "bad argument #1 to 'setX' (oxy.Actor expected, got oxy.Tween)")
expect_error(function() child:setParent(tween) end, "class<oxy.Actor> expected, got class<oxy.Tween>")
assert(child:getParent():getX() == 7, "a refused setParent leaves the tree unchanged")

-- Undeclared fields: reading gives nil, writing is refused.
assert(a.noSuchField == nil)
expect_error(function() a.noSuchField = 1 end, "property 'class<oxy.Actor>.noSuchField' is not found or not writable")

-- A native exception reaches the script with its text.
expect_error(function() a:setScale("2") end, "scale: bad #1")

-- Lifetimes: the last userdata of a detached actor destroys it; one in the
-- tree is kept by its parent.
local before = scenetest.liveUnbound()
do local x = scenetest.unbound() end
collectgarbage(); collectgarbage()
assert(scenetest.liveUnbound() == before)
local holder = oxy.Actor()
do scenetest.unbound():setParent(holder) end
collectgarbage(); collectgarbage()
assert(scenetest.liveUnbound() == before + 1)
holder:clearChilds()
collectgarbage(); collectgarbage()
assert(scenetest.liveUnbound() == before)

-- A destroyed actor stays usable from Lua, detached and empty.
local parent, kid = oxy.Actor(), oxy.Actor()
kid:setParent(parent)
kid:setObj({1})
kid:addTween(oxy.Actor.TweenX(5))
kid:destroy()
assert(kid:getParent() == nil)
assert(kid:getObj() == nil)
assert(scenetest.countTweens(kid) == 0)
kid:setX(3)
assert(kid:getX() == 3)
