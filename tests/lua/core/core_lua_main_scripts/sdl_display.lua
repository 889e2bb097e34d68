-- Display queries under the offscreen video driver (one display).
local sdl = oxy.sdl
assert(sdl.getCurrentVideoDriver() == "offscreen")
assert(sdl.getNumVideoDisplays() >= 1)
assert(type(sdl.getDisplayName(0)) == "string")

local x, y, w, h = sdl.getDisplayBounds(0)
assert(math.type(x) == "integer" and math.type(h) == "integer" and w > 0 and h > 0)
assert(select("#", sdl.getDisplayBounds(99)) == 0)
assert(select("#", sdl.getDisplayUsableBounds(99)) == 0)

local d, hd, vd = sdl.getDisplayDPI(99)
assert(d == 96 and hd == 96 and vd == 96)
assert(select("#", sdl.getDisplayDPI(0)) == 3)

local a, b, c, e = sdl.getSafeArea()
assert(a == 0 and b == 0 and c == 0 and e == 0)

for _, mode in ipairs({sdl.getDesktopDisplayMode(0), sdl.getCurrentDisplayMode(0)}) do
    assert(math.type(mode.format) == "integer" and mode.w > 0 and mode.h > 0)
    assert(math.type(mode.refresh_rate) == "integer")
end
assert(sdl.getNumDisplayModes(0) >= 1)
assert(math.type(sdl.getDisplayMode(0, 0).w) == "integer")
assert(select("#", sdl.getDisplayMode(0, 9999)) == 0)
assert(select("#", sdl.getDesktopDisplayMode(99)) == 0)
assert(select("#", sdl.getCurrentDisplayMode(99)) == 0)

expect_error(function() sdl.getDisplayBounds() end, "bad argument #1")
expect_error(function() sdl.getDisplayBounds(0.5) end, "number has no integer representation")
expect_error(function() sdl.getDisplayBounds(1 << 40) end, "out of range")

assert(type(sdl.isScreenSaverEnabled()) == "boolean")
sdl.disableScreenSaver()
assert(sdl.isScreenSaverEnabled() == false)
sdl.enableScreenSaver()
assert(sdl.isScreenSaverEnabled() == true)
