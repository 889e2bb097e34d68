-- oxy.AnimFrame: frame values, their defaults and copies, the 16-bit rows
-- and columns, sub-rectangles of a texture, clipping and flipping.
local function near(a, b) return math.abs(a - b) < 1e-5 end
local function rect(r, x, y, w, h)
    return near(r:getX(), x) and near(r:getY(), y) and near(r:getW(), w) and near(r:getH(), h)
end
local function show(r) return string.format("(%g, %g, %g, %g)", r:getX(), r:getY(), r:getW(), r:getH()) end

local f = oxy.AnimFrame()
assert(f:getW() == 0 and f:getH() == 0 and f:getRow() == 0 and f:getColumn() == 0)
assert(rect(f:getSrcRect(), 0, 0, 1, 1) and rect(f:getDestRect(), 0, 0, 1, 1))
assert(f:getResAnim() == nil and oxy.AnimFrame(nil):getResAnim() == nil)

-- Rows and columns keep their low 16 bits.
for _, case in ipairs({{70000, 4464}, {-1, -1}, {32768, -32768}, {65536, 0}}) do
    assert(f:setRow(case[1]) == f and f:getRow() == case[2], case[1])
    assert(f:setColumn(case[1]):getColumn() == case[2], case[1])
end

local big = oxy.ResAnim("img/big.png")  -- 256 x 128
local clipSource = oxy.ResAnim("img/c.png")  -- 100 x 50
expect_error(function() oxy.AnimFrame(big) end, "frame not loaded")
deliver()

-- A copy of the first frame, field by field; the copy changes alone.
local copy = oxy.AnimFrame(big)
local first = big:getFrame(1)
assert(copy:getW() == first:getW() and copy:getH() == first:getH())
assert(rect(copy:getSrcRect(), 0, 0, 1, 1) and rect(copy:getDestRect(), 0, 0, 256, 128))
assert(copy:getResAnim():getFramesCount() == 1)
copy:setSize(3, 4):setSrcRect(oxy.RectF():set(1, 2, 3, 4)):setDestRect(oxy.RectF():set(5, 6, 7, 8))
assert(copy:getW() == 3 and rect(copy:getSrcRect(), 1, 2, 3, 4) and rect(copy:getDestRect(), 5, 6, 7, 8))
assert(big:getW() == 256 and rect(big:getFrame(1):getSrcRect(), 0, 0, 1, 1))
-- setSize stores the numbers as given.
assert(near(copy:setSize(100.7, -2.5):getW(), 100.7) and copy:getH() == -2.5)

-- initSrc: a sub-rectangle in texture pixels.
local sub = oxy.AnimFrame(big):initSrc(0, 0)
assert(rect(sub:getSrcRect(), 0, 0, 1, 1) and rect(sub:getDestRect(), 0, 0, 256, 128), show(sub:getDestRect()))
assert(sub:getW() == 256 and sub:getH() == 128)
sub = oxy.AnimFrame(big):initSrc(32, 16, 64, 32)
assert(rect(sub:getSrcRect(), 0.125, 0.125, 0.25, 0.25), show(sub:getSrcRect()))
assert(rect(sub:getDestRect(), 0, 0, 64, 32) and sub:getW() == 64 and sub:getH() == 32)
sub = oxy.AnimFrame(big):initSrc(32, 16, 64, 32, 3, 4, 100.7, nil)
assert(sub:getW() == 100 and sub:getH() == 32, "the size is truncated")
assert(rect(sub:getDestRect(), -3, -4, 64, 32))
-- Row, column and animation stay.
sub = oxy.AnimFrame(big):setRow(7):initSrc(0, 0, 8, 8)
assert(sub:getRow() == 7 and sub:getResAnim() ~= nil)
expect_error(function() oxy.AnimFrame():initSrc(0, 0) end, "initSrc: the frame has no animation")
expect_error(function() oxy.AnimFrame(big):initSrc(0, 0, "w") end, "number expected, got string")
expect_error(function() oxy.AnimFrame(big):initSrc(0) end, "number expected, got no value")

-- getParentClipped, for a frame (0, 0, 100, 50) of a 100 x 50 texture at (0, 0).
local c = oxy.AnimFrame(clipSource)
local whole = c:getParentClipped(0, 0, 1, 1, oxy.RectF():set(-10, -10, 200, 200))
assert(rect(whole:getDestRect(), 0, 0, 100, 50) and rect(whole:getSrcRect(), 0, 0, 1, 1))
assert(select("#", c:getParentClipped(0, 0, 1, 1, oxy.RectF():set(200, 0, 10, 10))) == 0, "nothing inside")
local left = c:getParentClipped(0, 0, 1, 1, oxy.RectF():set(0, 0, 50, 50))
assert(rect(left:getDestRect(), 0, 0, 50, 50) and rect(left:getSrcRect(), 0, 0, 0.5, 1), show(left:getSrcRect()))
local right = c:getParentClipped(0, 0, 1, 1, oxy.RectF():set(50, 0, 100, 50))
assert(rect(right:getDestRect(), 50, 0, 50, 50) and rect(right:getSrcRect(), 0.5, 0, 0.5, 1), show(right:getSrcRect()))
assert(right:getW() == 100, "the size is copied")
expect_error(function() oxy.AnimFrame():setSize(10, 10):getParentClipped(0, 0, 1, 1, oxy.RectF():set(5, 5, 1, 1)) end,
    "getParentClipped: the frame has no animation")

-- getClipped: the engine's cut.
local clipped = c:getClipped(oxy.RectF():set(10, 0, 50, 50))
assert(clipped:getW() == 50 and rect(clipped:getDestRect(), 0, 0, 50, 50), show(clipped:getDestRect()))
assert(rect(clipped:getSrcRect(), 0.1, 0, 0.5, 1), show(clipped:getSrcRect()))
expect_error(function() oxy.AnimFrame():getClipped(oxy.RectF()) end, "getClipped: the frame has no texture")

-- Flips mirror the source rectangle; getFlipped leaves the frame alone.
local s = oxy.AnimFrame(big):initSrc(32, 16, 64, 32)
assert(s:flipX() == s and rect(s:getSrcRect(), 0.375, 0.125, -0.25, 0.25), show(s:getSrcRect()))
assert(rect(s:flipX():getSrcRect(), 0.125, 0.125, 0.25, 0.25), "twice restores")
local v = s:getFlipped(true, false)
assert(rect(v:getSrcRect(), 0.125, 0.375, 0.25, -0.25) and rect(s:getSrcRect(), 0.125, 0.125, 0.25, 0.25))
assert(rect(s:getFlipped(1, nil):getSrcRect(), 0.125, 0.375, 0.25, -0.25))
assert(rect(s:getFlipped(false, true):getSrcRect(), 0.375, 0.125, -0.25, 0.25))
assert(rect(s:flipY():getSrcRect(), 0.125, 0.375, 0.25, -0.25))

-- setResAnim names another animation; nil is refused.
local d = oxy.AnimFrame():setResAnim(clipSource)
assert(d:getResAnim():getW() == 100)
expect_error(function() d:setResAnim(nil) end, "expect userdata, got nil")
expect_error(function() d:setResAnim(d) end, "class<oxy.ResAnim> expected, got class<oxy.AnimFrame>")

local errors = {
    {function() oxy.AnimFrame({}) end, "expect userdata, got table"},
    {function() oxy.AnimFrame.getW(big) end, "bad argument #1 to 'getW' (oxy.AnimFrame expected, got oxy.ResAnim)"},
    {function() f:setSrcRect(f) end, "class<oxy.RectF> expected, got class<oxy.AnimFrame>"},
    {function() c:getParentClipped(0, 0, 1, 1, nil) end, "expect userdata, got nil"},
    {function() f:setRow(0.5) end, "number has no integer representation"},
}
for _, e in ipairs(errors) do expect_error(e[1], e[2]) end
