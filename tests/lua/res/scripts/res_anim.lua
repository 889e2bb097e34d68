-- oxy.ResAnim: bundle images, their frames before and after delivery, the
-- 16-bit indexes, and the errors of the constructor and the methods.
local a = oxy.ResAnim("img/a.png")
assert(getmetatable(a).___type == "class<oxy.ResAnim>")
assert(a:getFramesCount() == 0, "nothing before delivery")
expect_error(function() a:getW() end, "no frames (width)")
expect_error(function() a:getH() end, "no frames (height)")
deliver()
assert(a:getFramesCount() == 1)
assert(a:getW() == 8 and a:getH() == 4, "the display size")

-- setFramesCount keeps frame 1 and adds empty frames; 65537 acts as 1.
local f1 = a:getFrame(1)
assert(a:setFramesCount(3) == a and a:getFramesCount() == 3)
assert(a:getFrame(1):getW() == 8 and a:getFrame(2):getW() == 0)
assert(a:getFrame(0):getW() == 0 and a:getFrame(4):getW() == 0, "the shared empty frame")
assert(a:getFrame(65537):getW() == 8)
assert(a:setFrame(0, f1) == a and a:setFrame(4, f1) == a)
assert(a:setFrame(3, f1):getFrame(3):getW() == 8)
a:setFramesCount(65537)
assert(a:getFramesCount() == 1)
-- A frame handed in is a copy: changing the value later changes nothing.
f1:setSize(1, 1)
assert(a:getW() == 8)

-- A described atlas starts empty until the script fills it.
local atlas = oxy.ResAnim(oxy.AtlasDesc())
assert(atlas:getFramesCount() == 0)
-- Until then it has no frame to give, and says whose atlas it is.
local empty = "the atlas of no pictures has 0 frame(s), the ones its script gives it (setFramesCount, then setFrame)"
expect_error(function() atlas:getW() end, "no frames (width): " .. empty)
expect_error(function() atlas:getH() end, "no frames (height): " .. empty)
expect_error(function() atlas:getFrame(1) end, "getFrame: no frame 1: " .. empty)
atlas:setFramesCount(2):setFrame(2, a:getFrame(1))
assert(atlas:getFrame(2):getW() == 8 and atlas:getFrame(1):getW() == 0)
expect_error(function() atlas:getFrame(3) end, "getFrame: no frame 3: the atlas of no pictures has 2 frame(s)")
expect_error(function() atlas:getFrame(0) end, "getFrame: no frame 0: the atlas of no pictures has 2 frame(s)")
-- An image's frame not yet delivered, or one outside, is an empty frame.
assert(oxy.ResAnim("img/c.png"):getFrame(5):getW() == 0)

-- Hit-test masks: one frame of the mask's size.
local m = oxy.ResAnim("img/a.png", true)
deliver()
assert(m:getFramesCount() == 1 and m:getW() == 10 and m:getH() == 6)
assert(m ~= a and oxy.ResAnim("img/a.png", 1):getW() == 10)
-- nil and false: no hit test.
assert(oxy.ResAnim("img/a.png", nil):getW() == 8 and oxy.ResAnim("img/a.png", false):getW() == 8)

local cases = {
    {function() oxy.ResAnim("img/none.png") end, "res"},
    {function() oxy.ResAnim({}) end, "string expected, got table"},
    {function() oxy.ResAnim() end, "string expected, got no value"},
    {function() oxy.ResAnim("img/a.png", false, "big") end, "expect userdata, got string"},
    {function() oxy.ResAnim("img/a.png", false, oxy.AtlasDesc()) end, "class<oxy.ResProp> expected, got class<oxy.AtlasDesc>"},
    -- The options are checked whatever the source is.
    {function() oxy.ResAnim(oxy.AtlasDesc(), false, {}) end, "expect userdata, got table"},
    {function() oxy.ResAnim("x.ogg", true) end, "res"},
    {function() oxy.ResAnim("img/a.png", true, oxy.ResProp()):getW() end, nil},
    {function() oxy.ResAnim.getFramesCount(oxy.AnimFrame()) end, "bad argument #1 to 'getFramesCount' (oxy.ResAnim expected, got oxy.AnimFrame)"},
    {function() oxy.ResAnim.getW(5) end, "bad argument #1 to 'getW' (oxy.ResAnim expected, got number)"},
    {function() a:setFramesCount(1.5) end, "number has no integer representation"},
    {function() a:getFrame("x") end, "number expected, got string"},
    {function() a:setFrame(1, a) end, "class<oxy.AnimFrame> expected, got class<oxy.ResAnim>"},
}
for i, case in ipairs(cases) do
    if case[2] then
        expect_error(case[1], case[2])
    else
        case[1]()
    end
end

-- A read-only animation handed out by a sprite: sizes only.
local shown = oxy.Sprite(a):getResAnim()
assert(getmetatable(shown).___type == "const_class<oxy.ResAnim>")
assert(shown:getW() == 8 and shown:getH() == 4)
expect_error(function() shown:setFramesCount(2) end, "can not be access by const object")
expect_error(function() shown:getFramesCount() end, "can not be access by const object")
