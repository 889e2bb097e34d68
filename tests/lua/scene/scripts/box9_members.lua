-- oxy.Box9Sprite without resources: constants, guides, modes, errors.
assert(oxy.Box9Sprite.TILING == 0 and oxy.Box9Sprite.TILING_FULL == 1 and oxy.Box9Sprite.STRETCHING == 2)
expect_error(function() oxy.Box9Sprite.TILING = 5 end, "is read-only")
assert(oxy.Box9Sprite.TILING == 0)

local b = oxy.Box9Sprite()
assert(getmetatable(b).___type == "class<oxy.Box9Sprite>")
assert(b.TILING == nil, "constants live on the class table only")
assert(b:getW() == 0 and b:getH() == 0)
assert(b.setFlippedX and b.setColor, "a Sprite")

assert(b:setGuides(1, 2, 3, 4) == b)
assert(b:setGuides("1", 2, 3, 4) == b, "numeric strings are numbers")
assert(b:setVerticalMode(1):setHorizontalMode(oxy.Box9Sprite.TILING) == b)
assert(b:setVerticalMode(9) == b, "any integer mode is stored")

expect_error(function() b:setGuides(1, 2, 3) end, "bad argument #4 to 'setGuides'")
expect_error(function() b:setGuides(1, "x", 3, 4) end, "bad argument #2 to 'setGuides'")
expect_error(function() b:setVerticalMode(1.5) end, "number has no integer representation")
expect_error(function() b:setHorizontalMode() end, "bad argument #1 to 'setHorizontalMode'")
expect_error(function() oxy.Box9Sprite.setGuides(oxy.Sprite(), 1, 2, 3, 4) end,
             "bad argument #1 to 'setGuides' (oxy.Box9Sprite expected, got oxy.Sprite)")

-- setAnimFrame with nil keeps the nine-slice sprite's size.
b:setSize(50, 20)
b:setAnimFrame(nil)
assert(b:getW() == 50 and b:getH() == 20)

-- A nine-slice sprite handed out as an actor arrives as its class.
local parent = oxy.Actor()
b:setParent(parent)
assert(getmetatable(parent:getFirstChild()).___type == "class<oxy.Box9Sprite>")
