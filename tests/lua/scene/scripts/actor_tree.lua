-- The tree members: setParent with and without options, cycles, children
-- and siblings, lookups by name, clean, destroy and clearChilds.

local root, a, b, c = oxy.Actor(), oxy.Actor(), oxy.Actor(), oxy.Actor()
root:setName("root"); a:setName("a"); b:setName("b"); c:setName("c")

-- Setters return their object.
assert(a:setParent(root) == a)
b:setParent(root)
c:setParent(a)
assert(root:getFirstChild():getName() == "a")
assert(root:getLastChild():getName() == "b")
assert(a:getNextSibling():getName() == "b")
assert(b:getPrevSibling():getName() == "a")

-- Getters that find nothing return no value at all.
assert(select("#", c:getFirstChild()) == 0)
assert(select("#", b:getNextSibling()) == 0)
assert(select("#", a:getPrevSibling()) == 0)
assert(select("#", root:getChild("c")) == 0, "getChild looks at direct children only")
assert(root:getDescendant("c"):getName() == "c")
assert(root:getDescendant("root"):getName() == "root", "the search starts at the actor itself")
assert(select("#", root:getDescendant("nobody")) == 0)
assert(root:getChild("b"):getName() == "b")

-- Priority orders the children; setParent keeps equal priorities in order.
local d = oxy.Actor(); d:setName("d"); d:setPriority(-1); d:setParent(root)
assert(root:getFirstChild():getName() == "d")

-- The same parent and nil without parent change nothing.
assert(a:setParent(root) == a)
assert(root:getFirstChild():getName() == "d")
local loose = oxy.Actor()
assert(loose:setParent(nil) == loose and loose:getParent() == nil)

-- A cycle is refused with an error and leaves the tree as it was.
expect_error(function() root:setParent(c) end, "setParent: can't add an actor to itself or to its own subtree")
expect_error(function() a:setParent(a) end, "can't add an actor to itself")
assert(root:getParent() == nil and c:getParent():getName() == "a")
expect_error(function() a:setParent(root, 5) end, "table expected")

-- Detach with nil.
d:setParent(nil)
assert(d:getParent() == nil and root:getFirstChild():getName() == "a")

-- savePos keeps the on-screen place; without it the numbers stay.
local stage = scenetest.makeGlobalStage()
local p1, p2, m = oxy.Actor(), oxy.Actor(), oxy.Actor()
p1:setParent(stage); p2:setParent(stage)
p1:setPosition(100, 50); p2:setPosition(10, 20); p2:setScale(2)
m:setPosition(5, 5); m:setParent(p1)
local gx, gy = m:local2actor(0, 0, nil)
m:setParent(p2, {savePos = true})
assert(m:getX() == (105 - 10) / 2 and m:getY() == (55 - 20) / 2)
local hx, hy = m:local2actor(0, 0, nil)
assert(hx == gx and hy == gy)
m:setParent(p1, {})
assert(m:getX() == (105 - 10) / 2, "options without savePos keep the numbers")
scenetest.dropGlobalStage()

-- clearChilds detaches without destroying.
local box, k1, k2 = oxy.Actor(), oxy.Actor(), oxy.Actor()
k1:setParent(box); k2:setParent(box); k1:setObj("kept")
assert(box:clearChilds() == box)
assert(select("#", box:getFirstChild()) == 0 and k1:getParent() == nil and k2:getParent() == nil)
assert(k1:getObj() == "kept")

-- clean removes tweens and listeners in the subtree, keeps tree and values.
local top, sub = oxy.Actor(), oxy.Actor()
sub:setParent(top); sub:setObj(42)
top:addTween(oxy.Actor.TweenX(1)); sub:addTween(oxy.Actor.TweenY(1))
sub:addOnClick(function() end)
assert(top:clean() == top)
assert(scenetest.countTweens(top) == 0 and scenetest.countTweens(sub) == 0)
assert(scenetest.listeners(sub) == 0)
assert(sub:getParent() ~= nil and sub:getObj() == 42)

-- destroy takes the subtree apart.
local t2, s2, g2 = oxy.Actor(), oxy.Actor(), oxy.Actor()
t2:setParent(root); s2:setParent(t2); g2:setParent(s2)
g2:setObj("x")
assert(t2:destroy() == t2)
assert(t2:getParent() == nil and s2:getParent() == nil and g2:getParent() == nil)
assert(g2:getObj() == nil)
