-- oxy.Sprite and oxy.ColorRectSprite without resources: construction,
-- frame-source errors, flips, chaining and the class chain.
local s = oxy.Sprite()
assert(getmetatable(s).___type == "class<oxy.Sprite>")
assert(s:getW() == 0 and s:getH() == 0)
assert(s:getResAnim() == nil)
assert(oxy.Sprite(nil):getResAnim() == nil)

-- setAnimFrame with nil shows the empty frame: size 0 x 0.
s:setSize(30, 40)
assert(s:setAnimFrame(nil) == s)
assert(s:getW() == 0 and s:getH() == 0)
s:setSize(30, 40)
s:setAnimFrame()
assert(s:getW() == 0 and s:getH() == 0)

-- Wrong frame sources that are no userdata (objects of other classes are
-- checked where the frame class exists, in the drawing tests). The
-- sprite is not changed by a failing call.
s:setSize(5, 6)
local wrong = {
    {42, "expect userdata, got number"},
    {false, "expect userdata, got boolean"},
    {"frame", "expect userdata, got string"},
}
for _, case in ipairs(wrong) do
    expect_error(function() s:setAnimFrame(case[1]) end, case[2])
    expect_error(function() oxy.Sprite(case[1]) end, case[2])
    expect_error(function() oxy.Box9Sprite(case[1]) end, case[2])
    expect_error(function() oxy.MaskedSprite(case[1]) end, case[2])
end
assert(s:getW() == 5 and s:getH() == 6)

-- Flips return the sprite, so a constructor call chains into both.
local f = oxy.Sprite():setFlippedX(true):setFlippedY(1)
assert(getmetatable(f).___type == "class<oxy.Sprite>")
assert(f:setFlippedX(false) == f)

-- Wrong selves.
expect_error(function() oxy.Sprite.setFlippedX(1, true) end, "bad argument #1 to 'setFlippedX' (oxy.Sprite expected, got number)")
expect_error(function() oxy.Sprite.setAnimFrame(oxy.TextField(), nil) end,
             "bad argument #1 to 'setAnimFrame' (oxy.Sprite expected, got oxy.TextField)")
expect_error(function() oxy.Sprite.getResAnim(oxy.Actor()) end, "bad argument #1 to 'getResAnim' (oxy.Sprite expected, got oxy.Actor)")

-- ColorRectSprite: arguments ignored, size 0 x 0, every sprite member.
local c = oxy.ColorRectSprite({}, 5)
assert(getmetatable(c).___type == "class<oxy.ColorRectSprite>")
assert(c:getW() == 0 and c:getH() == 0)
assert(c.setAnimFrame and c.setColor and c.setX)
assert(c:setColor("red"):setSize(10, 10) == c)

-- Lifetime: the Lua value holds one reference; the tree holds another.
local parent = oxy.Actor()
local child = oxy.Sprite()
child:setParent(parent)
assert(scenetest.refs(child) == 2)
child = nil
collectgarbage()
collectgarbage()
assert(scenetest.refs(parent:getFirstChild()) == 2, "the tree keeps the sprite alive")
