-- oxy.RectF: fields, edges, emptiness, intersection, points, clipping.

local r = oxy.RectF(1, 2, 3, 4)
assert(r:getX() == 0 and r:getY() == 0 and r:getW() == 0 and r:getH() == 0)
assert(r:isEmpty())

assert(r:set(1, 2, 3, 4) == r)
local reads = {getX = 1, getY = 2, getW = 3, getH = 4, getLeft = 1, getTop = 2,
               getRight = 4, getBotton = 6, getCenterX = 2.5, getCenterY = 4}
for name, want in pairs(reads) do
    assert(r[name](r) == want, name)
end
assert(r.getBottom == nil)

-- Single precision.
r:setX(0.1)
assert(r:getX() ~= 0.1 and math.abs(r:getX() - 0.1) < 1e-7)
assert(r:getX() == string.unpack("f", string.pack("f", 0.1)))

-- Setters chain on one shared object.
local alias = r
r:setPosition(5, 6):setSize(7, 8):setW(9):setH(10):setY(-1)
assert(alias:getX() == 5 and alias:getY() == -1 and alias:getW() == 9 and alias:getH() == 10)

-- Emptiness: {w, h, empty}.
for _, case in ipairs({{0, 5, true}, {-1, 5, true}, {5, 0, true}, {5, 5, false}}) do
    assert(oxy.RectF():setSize(case[1], case[2]):isEmpty() == case[3])
end

local function rect(x, y, w, h) return oxy.RectF():set(x, y, w, h) end
local base = rect(0, 0, 10, 10)
-- Intersection: {other, expected}; symmetric.
for _, case in ipairs({
    {rect(10, 0, 10, 10), false}, {rect(9.5, 9.5, 1, 1), true}, {rect(5, 5, 0, 2), false},
    {rect(-5, -5, 5, 5), false}, {rect(-5, -5, 6, 6), true}, {rect(2, 2, 2, 2), true},
}) do
    assert(base:isIntersecting(case[1]) == case[2])
    assert(case[1]:isIntersecting(base) == case[2])
end

-- Points: left and top edges inside, right and bottom outside.
for _, case in ipairs({{0, 0, true}, {10, 5, false}, {5, 10, false}, {-0.001, 5, false}, {9.999, 9.999, true}}) do
    assert(base:pointIn(case[1], case[2]) == case[3], case[1] .. "," .. case[2])
end
assert(not rect(0, 0, 0, 0):pointIn(0, 0))

-- Clipping in place, not clamped.
local c1 = rect(0, 0, 10, 10)
assert(c1:clip(rect(5, 5, 10, 10)) == c1)
assert(c1:getX() == 5 and c1:getY() == 5 and c1:getW() == 5 and c1:getH() == 5)
local c2 = rect(0, 0, 10, 10):clip(rect(20, 20, 5, 5))
assert(c2:getX() == 20 and c2:getY() == 20 and c2:getW() == -10 and c2:getH() == -10 and c2:isEmpty())
local self = rect(1, 1, 4, 4)
self:clip(self)
assert(self:getX() == 1 and self:getW() == 4)

-- Errors.
expect_error(function() r:set(1, 2, 3) end, "number expected")
expect_error(function() r:isIntersecting(nil) end, "expect userdata, got nil")
expect_error(function() r:clip(oxy.Color()) end, "class<oxy.RectF> expected, got class<oxy.Color>")
expect_error(function() oxy.RectF.getX({}) end, "bad argument #1 to 'getX' (oxy.RectF expected, got table)")
local before = r:getX()
pcall(r.setX, r, "x")
assert(r:getX() == before, "a failed argument check leaves the rectangle unchanged")
