-- Display and window arguments are C ints: every extreme display index gives
-- a result or nothing, and a wider value is refused rather than cut down.
local sdl = oxy.sdl
local function fitsInt(n) return n >= -2147483648 and n <= 2147483647 end
local function nothingOrNumbers(a, b, ...)
    assert(fitsInt(a) and (b == nil or fitsInt(b)))
    for i = 1, select("#", ...) do assert(type((select(i, ...))) == "number") end
end
local function nothingOrMode(a, b, mode)
    assert(fitsInt(a) and (b == nil or fitsInt(b)) and (mode == nil or math.type(mode.w) == "integer"))
end

for _, name in ipairs({"getDisplayBounds", "getDisplayDPI", "getDisplayUsableBounds", "getNumDisplayModes"}) do
    sweep_integers{name = name, call = sdl[name], check = nothingOrNumbers, errors = {"out of range"}}
end
for _, name in ipairs({"getDesktopDisplayMode", "getCurrentDisplayMode"}) do
    sweep_integers{name = name, call = sdl[name], check = nothingOrMode, errors = {"out of range"}}
end
sweep_integers{name = "getDisplayMode", arity = 2, call = sdl.getDisplayMode, check = nothingOrMode,
               errors = {"out of range"}}
sweep_integers{name = "getDisplayName", call = sdl.getDisplayName, errors = {"out of range"},
               check = function(index, _, text) assert(fitsInt(index) and (text == nil or type(text) == "string")) end}

-- The window keeps its place and size when a value is refused.
local x, y = sdl.getWindowPosition()
local w, h = sdl.getWindowSize()
for _, n in ipairs(extreme_integers) do
    if not fitsInt(n) then
        for _, setter in ipairs({"setWindowPosition", "setWindowSize"}) do
            expect_error(function() sdl[setter](sdl, n, 1) end, "out of range")
            expect_error(function() sdl[setter](sdl, 1, n) end, "out of range")
        end
    end
    if n < 0 or n > 0xFFFFFFFF then
        expect_error(function() sdl.setWindowFullscreen(sdl, n) end, "out of range")
    end
end
local x2, y2 = sdl.getWindowPosition()
local w2, h2 = sdl.getWindowSize()
assert(x2 == x and y2 == y and w2 == w and h2 == h)
