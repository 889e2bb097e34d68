-- oxy's full-screen and colour functions in the main world.
assert(oxy.isFullscreen() == false)

-- Absent or nil toggles (-1); any other value by Lua truth (0 is true).
oxy.toggleFullscreen()
oxy.toggleFullscreen(nil)
oxy.toggleFullscreen(true)
oxy.toggleFullscreen(false)
oxy.toggleFullscreen(0)
local modes = test_toggled()
local expected = {-1, -1, 1, 0, 1}
assert(#modes == #expected)
for i = 1, #expected do assert(modes[i] == expected[i], "call " .. i .. ": " .. modes[i]) end

-- Colours without a Color binding: the integer form only.
oxy.setClearColor(0x102030FF)
expect_error(function() oxy.setClearColor("red") end, "bad color")
expect_error(function() oxy.setClearColor(0x1FFFFFFFF) end, "bad color")
expect_error(function() oxy.setClearColor(-1) end, "bad color")
expect_error(function() oxy.setClearColor() end, "bad color")
-- The Color class is not registered in this world: no value object for it.
expect_error(function() oxy.getClearColor() end, "unknown class")
