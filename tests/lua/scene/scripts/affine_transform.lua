-- oxy.AffineTransform: construction, fields, the in-place and copying
-- operations against a double-precision matrix product, the operator *,
-- actors' transforms, and refusals.

local T = oxy.AffineTransform
local function f32(v) return string.unpack("f", string.pack("f", v)) end
local function fields(t) return {t.a, t.b, t.c, t.d, t.x, t.y} end
local function same(t, want, tolerance)
    local got = fields(t)
    for i = 1, 6 do
        local w = want[i]
        local ok
        if w ~= w then ok = got[i] ~= got[i]
        else ok = math.abs(got[i] - w) <= (tolerance or 1e-5) * math.max(1, math.abs(w)) end
        if not ok then return false, string.format("field %d: got %.9g, want %.9g", i, got[i], w) end
    end
    return true
end

-- The reference: 3 x 3 matrices in double precision acting on (px, py, 1),
-- rows (a, c, x), (b, d, y), (0, 0, 1).
local function matrix(t) return {{t.a, t.c, t.x}, {t.b, t.d, t.y}, {0, 0, 1}} end
local function product(p, q)
    local r = {}
    for i = 1, 3 do
        r[i] = {}
        for j = 1, 3 do
            local s = 0
            for k = 1, 3 do s = s + p[i][k] * q[k][j] end
            r[i][j] = s
        end
    end
    return r
end
local function flat(m) return {m[1][1], m[2][1], m[1][2], m[2][2], m[1][3], m[2][3]} end
local function translation(tx, ty) return {{1, 0, tx}, {0, 1, ty}, {0, 0, 1}} end
local function scaling(sx, sy) return {{sx, 0, 0}, {0, sy, 0}, {0, 0, 1}} end
local function rotation(angle)
    local s, k = math.sin(angle), math.cos(angle)
    return {{k, -s, 0}, {s, k, 0}, {0, 0, 1}}
end
local function inverse(m)
    local a, c, x, b, d, y = m[1][1], m[1][2], m[1][3], m[2][1], m[2][2], m[2][3]
    local det = a * d - b * c
    return {{d / det, -c / det, (c * y - d * x) / det}, {-b / det, a / det, (b * x - a * y) / det}, {0, 0, 1}}
end

-- Construction: none, all six, or a refusal that makes nothing.
assert(same(T(), {1, 0, 0, 1, 0, 0}))
assert(same(T(nil, nil, nil, nil, nil, nil), {1, 0, 0, 1, 0, 0}))
assert(same(T(1, 2, 3, 4, 5, 6), {1, 2, 3, 4, 5, 6}))
assert(same(T("1", 2, 3, 4, 5, "6"), {1, 2, 3, 4, 5, 6}), "numeric strings are numbers")
local px, py = T(1, 0, 0, 1, 10, 20):transform(0, 0)
assert(px == 10 and py == 20)
expect_error(function() T(1, 0, 0, 1) end, "number expected")
expect_error(function() T(nil, 0, 0, 1, 0, 0) end, "number expected")
expect_error(function() T(1, 0, 0, 1, 0, {}) end, "number expected")

-- Fields are 32-bit floats; properties and setters reach the same six.
local t = T()
t.a = 0.1
assert(t.a == f32(0.1) and t.a ~= 0.1)
assert(t:setA(2):setB(3):setC(4):setD(5):setX(6):setY(7) == t)
assert(same(t, {2, 3, 4, 5, 6, 7}))
assert(t:setXY(-1, -2) == t and t.x == -1 and t.y == -2)
t.b, t.c, t.d = 8, 9, 10
assert(same(t, {2, 8, 9, 10, -1, -2}))
expect_error(function() t.a = "wide" end, "number expected")
expect_error(function() t:setX({}) end, "number expected")
expect_error(function() t:translate(1) end, "number expected")
assert(t.a == 2 and t.x == -1, "a refused argument changes nothing")
assert(t:identity() == t and same(t, {1, 0, 0, 1, 0, 0}))

-- Every value owns its fields: an assignment shares, an operation copies.
local alias = t
alias:setX(5)
assert(t.x == 5)
local copy = t:translated(1, 1)
copy:setX(100)
assert(t.x == 5)

-- Operations against the double-precision product, from several starting
-- transforms: {name, arguments, the matrix it multiplies with, on which side}.
local starts = {
    T(), T(1, 0, 0, 1, 10, 20), T(2, 0, 0, 2, 10, 20), T(0.5, -1.25, 3, 0.75, -7, 11),
    T(-2, 0.3, -0.4, 1.5, 1000, -250),
}
local operations = {
    {"translate", {10, 0}, function() return translation(10, 0) end, "right"},
    {"translate", {-3.5, 12.25}, function() return translation(-3.5, 12.25) end, "right"},
    {"scale", {2, 2}, function() return scaling(2, 2) end, "right"},
    {"scale", {-0.5, 3}, function() return scaling(-0.5, 3) end, "right"},
    {"rotate", {math.pi / 2}, function() return rotation(f32(math.pi / 2)) end, "left"},
    {"rotate", {-0.3}, function() return rotation(f32(-0.3)) end, "left"},
    {"rotate", {7}, function() return rotation(7) end, "left"},
    {"invert", {}, nil, "inverse"},
}
for si, start in ipairs(starts) do
    for _, op in ipairs(operations) do
        local name, args, with, side = table.unpack(op)
        local want
        if side == "right" then want = product(matrix(start), with())
        elseif side == "left" then want = product(with(), matrix(start))
        else want = inverse(matrix(start)) end
        local label = string.format("%s on start %d", name, si)

        local before = fields(start)
        local fresh = start[name .. (name == "invert" and "ed" or "d")](start, table.unpack(args))
        assert(getmetatable(fresh).___type == "class<oxy.AffineTransform>")
        assert(same(fresh, flat(want), 1e-5), label)
        assert(same(start, before, 0), label .. ": the copying form leaves self alone")

        local target = T(table.unpack(before))
        assert(target[name](target, table.unpack(args)) == target, label .. " returns self")
        assert(same(target, flat(want), 1e-5), label .. " in place")
    end
end

-- Composition: A * B maps through A first, then B, i.e. the product B · A.
local pairsOfTransforms = {
    {T(1, 0, 0, 1, 10, 0), T(2, 0, 0, 2, 0, 0)},
    {T(2, 0, 0, 2, 0, 0), T(1, 0, 0, 1, 10, 0)},
    {T(0.5, -1.25, 3, 0.75, -7, 11), T(-2, 0.3, -0.4, 1.5, 1000, -250)},
    {T():rotate(0.7), T():translate(3, 4):scale(2, -1)},
}
for i, pair in ipairs(pairsOfTransforms) do
    local A, B = pair[1], pair[2]
    local r = A * B
    assert(same(r, flat(product(matrix(B), matrix(A))), 1e-5), "product " .. i)
    -- The point through the product is the point through A, then B.
    local x, y = A:transform(3, -2)
    local wantX, wantY = B:transform(x, y)
    local gotX, gotY = r:transform(3, -2)
    assert(math.abs(gotX - wantX) < 1e-2 and math.abs(gotY - wantY) < 1e-2, "point " .. i)
end

-- The documented cases, by point.
local function maps(t, x, y, wantX, wantY)
    local gx, gy = t:transform(x, y)
    return math.abs(gx - wantX) < 1e-4 and math.abs(gy - wantY) < 1e-4
end
assert(maps(T():translate(10, 0):scale(2, 2), 1, 0, 12, 0))
assert(maps(T():scale(2, 2):translate(10, 0), 1, 0, 22, 0))
assert(maps(T():translate(10, 0):rotate(math.pi / 2), 0, 0, 0, 10), "the turn takes the translation with it")
assert(maps(T(1, 0, 0, 1, 10, 0) * T(2, 0, 0, 2, 0, 0), 1, 0, 22, 0))
assert(maps(T(2, 0, 0, 2, 0, 0) * T(1, 0, 0, 1, 10, 0), 1, 0, 12, 0))
-- A rotation commutes with a translation or a scaling up to rounding.
assert(same(T():rotate(0.4):translate(3, 5), fields(T():translate(3, 5):rotate(0.4)), 1e-5))

-- Inverse: the documented values, the identity up to rounding, and no
-- refusal of a singular transform.
assert(same(T(2, 0, 0, 2, 10, 20):inverted(), {0.5, 0, 0, 0.5, -5, -10}))
local m = T(0.5, -1.25, 3, 0.75, -7, 11)
assert(same(m * m:inverted(), {1, 0, 0, 1, 0, 0}, 1e-5))
local singular = T(0, 0, 0, 0, 0, 0):inverted()
for _, v in ipairs(fields(singular)) do assert(v ~= v, "NaN") end

-- Refusals of self and operands.
expect_error(function() T.translate(5, 1, 1) end, "bad argument #1 to 'translate' (oxy.AffineTransform expected, got number)")
expect_error(function() return 2 * T() end, "bad argument #1 to '__mul' (oxy.AffineTransform expected, got number)")
expect_error(function() return T() * 2 end, "expect userdata, got number")
expect_error(function() return T() * oxy.Color() end, "class<oxy.AffineTransform> expected, got class<oxy.Color>")
expect_error(function() T.transform(oxy.RectF(), 1, 2) end, "bad argument #1 to 'transform' (oxy.AffineTransform expected, got oxy.RectF)")

-- Actors: getTransform and getTransformInvert are copies, setTransform is
-- used as it is until a geometry setter recomputes it.
local actor = oxy.Actor():setPosition(10, 20):setScale(2)
local local_ = actor:getTransform()
assert(same(local_, {2, 0, 0, 2, 10, 20}))
local_:setX(0)
assert(actor:getTransform().x == 10, "a copy")
assert(same(actor:getTransformInvert(), {0.5, 0, 0, 0.5, -5, -10}))
assert(actor:setTransform(T(1, 0, 0, 3, 4, 5)) == actor)
assert(same(actor:getTransform(), {1, 0, 0, 3, 4, 5}))
assert(same(actor:getTransformInvert(), fields(T(1, 0, 0, 3, 4, 5):inverted())))
local gx, gy = actor:local2actor(1, 1, nil)
assert(gx == 5 and gy == 8, gx .. "," .. gy)
actor:setX(0)
assert(same(actor:getTransform(), {2, 0, 0, 2, 0, 20}), "a geometry change recomputes it")
expect_error(function() actor:setTransform(oxy.RectF()) end, "class<oxy.AffineTransform> expected")
