-- oxy.ClipRectActor: constructor, the clipping switch, class chain.
local c = oxy.ClipRectActor()
assert(getmetatable(c).___type == "class<oxy.ClipRectActor>")
assert(c:getClipping() == true)
assert(c:getW() == 0 and c:getH() == 0)
assert(getmetatable(oxy.ClipRectActor({ clip = false })).___type == "class<oxy.ClipRectActor>")
assert(oxy.ClipRectActor({ clip = false }):getClipping() == true, "the argument is not read")

local cases = { {0, true}, {nil, false}, {true, true}, {false, false}, {"x", true} }
for _, case in ipairs(cases) do
    assert(c:setClipping(case[1]) == c)
    assert(c:getClipping() == case[2], tostring(case[1]))
end
c:setClipping(true)
c:setClipping()
assert(c:getClipping() == false, "no argument switches clipping off")
assert(c:setClipping(true):setX(4):getX() == 4)

expect_error(function() oxy.ClipRectActor.setClipping(7) end, "bad argument #1 to 'setClipping' (oxy.ClipRectActor expected, got number)")
expect_error(function() oxy.ClipRectActor.getClipping(oxy.Sprite()) end,
             "bad argument #1 to 'getClipping' (oxy.ClipRectActor expected, got oxy.Sprite)")
assert(c.setColor == nil, "not a VStyleActor")

local parent = oxy.Actor()
c:setParent(parent)
assert(getmetatable(parent:getFirstChild()).___type == "class<oxy.ClipRectActor>")
