-- oxy.Color: conversion forms, encodings, members and operators.

local function rgba(c) -- channels through the 0xAABBGGRR word
    local v = c:getRGBA()
    return v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF
end
local function is(c, r, g, b, a)
    local R, G, B, A = rgba(c)
    return R == r and G == g and B == b and A == a
end

-- Conversion: {value, r, g, b, a}.
local cases = {
    {nil, 255, 255, 255, 255},
    {"red", 255, 0, 0, 255}, {"Red", 255, 0, 0, 255}, {"RED", 255, 0, 0, 255},
    {" red", 0, 0, 0, 255}, {"grey", 0, 0, 0, 255}, {"rebeccapurple", 0, 0, 0, 255},
    {"darkseagreen", 143, 188, 139, 255}, {"#FF0000", 0, 0, 0, 255}, {"FF0000FF", 0, 0, 0, 255},
    {"0xFF0000FF", 0, 0, 0, 255}, {"123", 0, 0, 0, 255}, {"", 0, 0, 0, 255},
    {0xFF0000FF, 255, 0, 0, 255}, {2.0, 0, 0, 0, 2}, {-1, 255, 255, 255, 255},
    {0x1230000FF00, 0, 0, 0xFF, 0}, {0x0000FFFF, 0, 0, 255, 255},
}
for i, case in ipairs(cases) do
    local c = oxy.Color(case[1])
    assert(is(c, case[2], case[3], case[4], case[5]), ("case %d: %s"):format(i, tostring(case[1])))
end
assert(oxy.Color():getRGBA() == 4294967295)
assert(oxy.Color(0x0000FFFF):getRGBA() == 4294901760)
assert(oxy.Color(0xFF0000FF):getRGBA() == 0xFF0000FF)
expect_error(function() oxy.Color(1.5) end, "number has no integer representation")
expect_error(function() oxy.Color(true) end, "expect userdata, got boolean")
expect_error(function() oxy.Color({}) end, "expect userdata, got table")
expect_error(function() oxy.Color(oxy.RectF()) end, "class<oxy.Color> expected, got class<oxy.RectF>")

-- A copy is independent; a shared object is shared.
local src = oxy.Color("red")
local copy = oxy.Color(src)
copy:setAlpha(0)
assert(src:getAlpha() == 255)
local same = src
same:setAlpha(7)
assert(src:getAlpha() == 7)

-- Both encodings: setRGBA(getRGBA()) is the identity; from an integer n,
-- getRGBA gives n back only when red equals alpha and green equals blue.
for _, n in ipairs({0x00000000, 0x11223344, 0xFFFFFFFF, 0x80402010}) do
    local c = oxy.Color(n)
    local before = c:getRGBA()
    c:setRGBA(before)
    assert(c:getRGBA() == before)
end
assert(oxy.Color(0xAB1212AB):getRGBA() == 0xAB1212AB)
assert(oxy.Color(0x11223344):getRGBA() ~= 0x11223344)
local viaWord = oxy.Color():setRGBA(0x1FF0000FF)
assert(is(viaWord, 255, 0, 0, 255), "setRGBA keeps the low 32 bits")

-- Alpha wraps, setFloat rounds and clamps, setters chain.
local c = oxy.Color()
assert(c:setAlpha(256) == c and c:getAlpha() == 0)
assert(c:setAlpha(-1):getAlpha() == 255)
expect_error(function() c:setAlpha(0.5) end, "number has no integer representation")
assert(is(c:setFloat(1.2, -0.1, 0.5, 1), 255, 0, 128, 255))
expect_error(function() c:setFloat(1, 1, 1) end, "number expected")

-- lerp: copies at 0 and 1, truncated between, wrapping outside.
local black, white = oxy.Color("black"):setAlpha(0), oxy.Color("white")
assert(is(black:lerp(white, 0), 0, 0, 0, 0))
assert(is(black:lerp(white, 1), 255, 255, 255, 255))
assert(is(black:lerp(white, 0.5), 127, 127, 127, 127))
assert(is(black:lerp(white, 2), 254, 254, 254, 254))
assert(is(black:lerp(nil, 1), 255, 255, 255, 255))
assert(is(black:lerp("red", 1), 255, 0, 0, 255))
assert(is(black:lerp(0x00FF00FF, 1), 0, 255, 0, 255))
assert(is(black, 0, 0, 0, 0), "lerp leaves self unchanged")
black:lerp(white, 1e30)
expect_error(function() black:lerp(white) end, "number expected")

-- Operators on all four channels.
local function make(r, g, b, a) return oxy.Color():setFloat(r / 255, g / 255, b / 255, a / 255) end
assert(is(make(200, 100, 50, 255) + make(100, 100, 100, 255), 255, 200, 150, 255))
assert(is(make(100, 50, 0, 255) - make(150, 25, 10, 0), 0, 25, 0, 255))
assert(is(make(255, 128, 0, 255) * make(128, 128, 128, 128), 128, 64, 0, 128))
assert(make(1, 2, 3, 4) == make(1, 2, 3, 4))
assert(make(1, 2, 3, 4) ~= make(1, 2, 3, 5))
assert(oxy.Color("red") ~= "red" and oxy.Color("red") ~= 0xFF0000FF, "never equal to other types")
expect_error(function() return oxy.Color() + 5 end, "expect userdata, got number")
expect_error(function() return 5 + oxy.Color() end, "bad argument #1 to '__add' (oxy.Color expected, got number)")
expect_error(function() return oxy.Color() == oxy.RectF() end, "class<oxy.Color> expected, got class<oxy.RectF>")
expect_error(function() oxy.Color.getRGBA(1) end, "bad argument #1 to 'getRGBA' (oxy.Color expected, got number)")

-- Nothing else: no tostring, no channel fields.
assert(oxy.Color().r == nil and getmetatable(oxy.Color()).__tostring == nil)
