-- Window functions: the first argument is ignored, so they are called as
-- methods; their own arguments start at the second position.
local sdl = oxy.sdl

-- A single argument is the ignored one: the title is missing.
expect_error(function() sdl.setWindowTitle("x") end, "bad argument #2")
sdl:setWindowTitle("x")
assert(sdl:getWindowTitle() == "x")
sdl.setWindowTitle(nil, "y")
assert(sdl.getWindowTitle() == "y")

sdl:setWindowSize(200, 100)
local w, h = sdl:getWindowSize()
assert(w == 200 and h == 100, w .. "x" .. h)
local dw, dh = sdl.gl:getDrawableSize()
assert(dw == 200 and dh == 100, dw .. "x" .. dh)

sdl:setWindowPosition(30, 40)
local x, y = sdl:getWindowPosition()
assert(math.type(x) == "integer" and math.type(y) == "integer")

assert(sdl:getWindowID() > 0)
assert(sdl:getWindowDisplayIndex() == 0)
assert(math.type(sdl:setWindowFullscreen(0)) == "integer")
sdl:setWindowBordered(true)
sdl:showWindow()
sdl:raiseWindow()
sdl:restoreWindow()
sdl:setWindowBrightness(1.0)
assert(type(sdl:getWindowBrightness()) == "number")
sdl:setWindowOpacity(1.0)
local n = select("#", sdl:getWindowOpacity())
assert(n == 0 or n == 1)

-- Lua counts method arguments without the object: the missing height is #2.
expect_error(function() sdl:setWindowSize(200) end, "bad argument #2 to 'setWindowSize'")
expect_error(function() sdl.setWindowSize(nil, 200) end, "bad argument #3 to 'setWindowSize'")
expect_error(function() sdl:setWindowPosition(1.5, 0) end, "number has no integer representation")
expect_error(function() sdl:setWindowPosition(1 << 40, 0) end, "out of range")
expect_error(function() sdl:setWindowFullscreen(-1) end, "out of range")
