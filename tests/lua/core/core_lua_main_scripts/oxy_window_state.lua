-- oxy's full-screen and colour functions in the main world.
assert(oxy.isFullscreen() == false)

-- Absent or nil toggles; any other value sets full screen by Lua truth (0 is true).
local steps = {
    {function() oxy.toggleFullscreen() end, true},
    {function() oxy.toggleFullscreen(nil) end, false},
    {function() oxy.toggleFullscreen(true) end, true},
    {function() oxy.toggleFullscreen(true) end, true},
    {function() oxy.toggleFullscreen(false) end, false},
    {function() oxy.toggleFullscreen(0) end, true},
    {function() oxy.toggleFullscreen(false) end, false},
}
for i, step in ipairs(steps) do
    step[1]()
    assert(oxy.isFullscreen() == step[2], "step " .. i)
end

-- Colours read as oxy.Color reads them, also without the Color class: a name
-- in any case (an unknown one is opaque black), nothing or nil (opaque
-- white), an integer 0xRRGGBBAA taken modulo 2^32.
local colours = {
    {0x102030FF, 0x102030FF}, {"red", 0xFF0000FF}, {"DarkSeaGreen", 0x8FBC8BFF},
    {"no such colour", 0x000000FF}, {0x1FFFFFFFF, 0xFFFFFFFF}, {-1, 0xFFFFFFFF}, {0, 0},
}
for _, case in ipairs(colours) do
    oxy.setClearColor(case[1])
    assert(test_clear_color() == case[2], string.format("%s gave %08X", tostring(case[1]), test_clear_color()))
end
oxy.setClearColor(nil)
assert(test_clear_color() == 0xFFFFFFFF)
oxy.setClearColor(0x01020304)
oxy.setClearColor()
assert(test_clear_color() == 0xFFFFFFFF)
expect_error(function() oxy.setClearColor(1.5) end, "number has no integer representation")
-- The Color class is not registered in this world: no value object for it.
expect_error(function() oxy.getClearColor() end, "unknown class")
