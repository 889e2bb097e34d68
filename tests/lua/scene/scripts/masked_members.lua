-- oxy.MaskedSprite: the mask and its channel flag, errors, lifetime.
local m = oxy.MaskedSprite()
assert(getmetatable(m).___type == "class<oxy.MaskedSprite>")
assert(m:getW() == 0 and m:getH() == 0)
assert(m:getMask() == nil and m:getUseRChannel() == false)

local mask = oxy.Sprite()
assert(m:setMask(mask) == m)
assert(m:getUseRChannel() == false)
local back = m:getMask()
assert(getmetatable(back).___type == "class<oxy.Sprite>")
back:setX(9)
assert(mask:getX() == 9, "the same engine sprite")

m:setMask(mask, true)
assert(m:getUseRChannel() == true)
m:setMask(mask, 0)
assert(m:getUseRChannel() == true, "0 is true")
m:setMask(nil, true)
assert(m:getMask() == nil and m:getUseRChannel() == true)
m:setMask()
assert(m:getMask() == nil and m:getUseRChannel() == false)

-- The mask arrives as its most derived class.
m:setMask(oxy.Box9Sprite())
assert(getmetatable(m:getMask()).___type == "class<oxy.Box9Sprite>")
m:setMask(oxy.ColorRectSprite())
assert(getmetatable(m:getMask()).___type == "class<oxy.ColorRectSprite>")

-- Wrong masks leave the old one.
local keep = oxy.Sprite()
keep:setName("keep")
m:setMask(keep, true)
expect_error(function() m:setMask(5) end, "expect userdata, got number")
expect_error(function() m:setMask(oxy.Actor()) end, "class<oxy.Sprite> expected, got class<oxy.Actor>")
expect_error(function() m:setMask(oxy.TextField()) end, "class<oxy.Sprite> expected, got class<oxy.TextField>")
assert(m:getMask():getName() == "keep" and m:getUseRChannel() == true)

-- Wrong selves.
expect_error(function() oxy.MaskedSprite.setMask(oxy.Sprite(), nil) end,
             "bad argument #1 to 'setMask' (oxy.MaskedSprite expected, got oxy.Sprite)")
expect_error(function() oxy.MaskedSprite.getMask("m") end, "bad argument #1 to 'getMask' (oxy.MaskedSprite expected, got string)")

-- A mask dropped by every script value stays alive while it is set.
local held = oxy.Sprite()
held:setName("held")
m:setMask(held)
assert(scenetest.refs(held) == 2)
held = nil
collectgarbage()
collectgarbage()
local again = m:getMask()
assert(again:getName() == "held" and scenetest.refs(again) == 2)
m:setMask(nil)
assert(scenetest.refs(again) == 1, "released by setMask(nil)")

local parent = oxy.Actor()
m:setParent(parent)
assert(getmetatable(parent:getFirstChild()).___type == "class<oxy.MaskedSprite>")
