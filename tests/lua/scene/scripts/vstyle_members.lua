-- Colour and blend mode of VStyleActor objects (through its subclasses).
local s = oxy.Sprite()
assert(getmetatable(s).___type == "class<oxy.Sprite>")
assert(s.getColor and s.setBlendMode, "Sprite inherits the VStyleActor members")

-- Defaults.
assert(s:getBlendMode() == 65541)
assert(s:getColor():getRGBA() == 4294967295)
local t = oxy.TextField()
assert(t:getBlendMode() == 65541)
assert(t:getColor():getRGBA() == 4294967295)

-- setColor: the colour forms of the conversion.
local cases = {
    {"Red", 0xFF0000FF}, {"RED", 0xFF0000FF}, {"red", 0xFF0000FF},
    {0x11223344, 0x11223344}, {"#00ff00", 0x000000FF}, {"not a colour", 0x000000FF},
    {oxy.Color(0x10203040), 0x10203040},
}
local function rrggbbaa(c)
    local v = c:getRGBA() -- 0xAABBGGRR
    local r, g, b, a = v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF
    return (r << 24) | (g << 16) | (b << 8) | a
end
for _, case in ipairs(cases) do
    s:setColor(case[1])
    assert(rrggbbaa(s:getColor()) == case[2], tostring(case[1]))
end
s:setColor(0x11223344)
s:setColor()
assert(rrggbbaa(s:getColor()) == 0xFFFFFFFF, "no argument sets opaque white")
s:setColor(0x11223344)
s:setColor(nil)
assert(rrggbbaa(s:getColor()) == 0xFFFFFFFF, "nil sets opaque white")

-- Colour conversion errors leave the colour as it was.
s:setColor("blue")
expect_error(function() s:setColor(1.5) end, "number has no integer representation")
expect_error(function() s:setColor({}) end, "expect userdata, got table")
expect_error(function() s:setColor(oxy.Actor()) end, "class<oxy.Color> expected, got class<oxy.Actor>")
assert(rrggbbaa(s:getColor()) == 0x0000FFFF)

-- getColor hands out a copy.
local copy = s:getColor()
copy:setAlpha(0)
assert(s:getColor():getAlpha() == 255)

-- setBlendMode keeps the low 32 bits of any integer.
local modes = {
    {oxy.BlendMode.ADD, 65537}, {-1, 4294967295}, {2.0, 2}, {0x1FFFFFFFF, 4294967295}, {12345, 12345},
}
for _, case in ipairs(modes) do
    s:setBlendMode(case[1])
    assert(s:getBlendMode() == case[2], tostring(case[1]))
end
s:setBlendMode(oxy.BlendMode.ALPHA)
expect_error(function() s:setBlendMode(2.5) end, "number has no integer representation")
expect_error(function() s:setBlendMode() end, "bad argument #1 to 'setBlendMode' (number expected, got no value)")
expect_error(function() s:setBlendMode("x") end, "bad argument #1 to 'setBlendMode' (number expected, got string)")
assert(s:getBlendMode() == oxy.BlendMode.ALPHA)

-- Setters chain on the same actor.
local r = s:setColor("green"):setBlendMode(oxy.BlendMode.ADD)
assert(r:getBlendMode() == 65537 and s:getBlendMode() == 65537)
assert(rrggbbaa(r:getColor()) == 0x008000FF)

-- No constructor; wrong selves raise the fetch errors.
expect_error(function() oxy.VStyleActor() end, "attempt to call")
expect_error(function() oxy.VStyleActor.getColor(5) end, "bad argument #1 to 'getColor' (oxy.VStyleActor expected, got number)")
expect_error(function() oxy.VStyleActor.setColor(oxy.Actor(), "red") end,
             "bad argument #1 to 'setColor' (oxy.VStyleActor expected, got oxy.Actor)")
expect_error(function() oxy.VStyleActor.getBlendMode(oxy.ClipRectActor()) end,
             "bad argument #1 to 'getBlendMode' (oxy.VStyleActor expected, got oxy.ClipRectActor)")

-- Down-cast: a sprite handed out as an actor arrives as its own class.
local parent = oxy.Actor()
oxy.ColorRectSprite():setParent(parent)
assert(getmetatable(parent:getFirstChild()).___type == "class<oxy.ColorRectSprite>")
oxy.TextField():setParent(parent)
assert(getmetatable(parent:getLastChild()).___type == "class<oxy.TextField>")
