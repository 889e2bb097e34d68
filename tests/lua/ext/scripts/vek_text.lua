-- oxy.VekText: constants, alignment by name or number, tags switched, the
-- text rectangle, the constructor's fonts and pages, chained setters.
local font = oxy.VekResFont("fonts/t.vek")
deliver()

assert(oxy.VekText.HALIGN_RIGHT == 2 and oxy.VekText.VALIGN_MIDDLE == 1 and oxy.VekText.HALIGN_LEFT == 0)
expect_error(function() oxy.VekText.HALIGN_RIGHT = 5 end, "read-only")
assert(oxy.VekText.HALIGN_RIGHT == 2)

local t = oxy.VekText(font)
assert(getmetatable(t).___type == "class<oxy.VekText>")
t:setVAlign("Bottom")
assert(t:getVAlign() == 2)
expect_error(function() t:setVAlign("center") end, "bad argument, expected 'top', 'middle' or 'bottom'")
expect_error(function() t:setHAlign("top") end, "bad argument, expected 'left', 'middle' or 'right'")
t:setVAlign(258)
assert(t:getVAlign() == 2)
expect_error(function() t:setVAlign() end, "number expected")
t:setVAlign(0)
t:setHAlign("MIDDLE")
assert(t:getHAlign() == 1)
t:setHAlign(0)
t:setVAlign(2)
assert(t:getVAlign() == 2 and t:getHAlign() == 0)
t:setAlign(nil, "top")
assert(t:getVAlign() == 0 and t:getHAlign() == 0)
t:setAlign("right")
assert(t:getHAlign() == 2 and t:getVAlign() == 0)
t:setAlign()
assert(t:getHAlign() == 2)

-- Tags: read and obeyed, read and ignored, or laid out as text.
local probe = oxy.VekText(font):setText("{red}AB")
local _, _, w = probe:getTextRect()
assert(w == 11, w)
probe:enableTextTag(true, 1)
_, _, w = probe:getTextRect()
assert(w == 11, w)
probe:enableTextTag(nil)
_, _, w = probe:getTextRect()
assert(w == 11, w)  -- the font has no glyphs for the braces or the word

-- An empty text, left and top: four zeros.
local x, y, ew, eh = oxy.VekText(font):getTextRect()
assert(x == 0 and y == 0 and ew == 0 and eh == 0)

-- Render parameters and their getters.
local s = oxy.VekText(font):setWeight(0.25):setContrast(4):setOutline(0.5):setFontSize(20):setLinesOffset(3)
assert(s:getWeight() == 0.25 and s:getContrast() == 4 and s:getOutline() == 0.5)
assert(s:getFontSize() == 20 and s:getLinesOffset() == 3)
s:setOutlineColor("red")
assert(s:getOutlineColor():getRGBA() == 0xFF0000FF)
s:setOutlineColor(nil)
assert(s:getOutlineColor():getRGBA() == 0xFFFFFFFF)

-- A chained construction; the text comes back with its tags.
local chained = oxy.VekText(font, 1):setText("{blink(red)}AB"):setHAlign("right")
assert(chained:getText() == "{blink(red)}AB")
assert(chained:getHAlign() == 2)

-- A bitmap font ignores the page; anything else is refused.
local bm = oxy.ResFontBM("fonts/f.fnt")
deliver()
local b = oxy.VekText(bm, 2):setText("AB")
local _, _, bw = b:getTextRect()
assert(bw == 20, bw)
expect_error(function() oxy.VekText(5) end, "expect userdata, got number")
expect_error(function() oxy.VekText(oxy.Sprite()) end, "expected")

-- A VekText handed back by the scene arrives as its own class.
local parent = oxy.Actor()
oxy.VekText(font):setParent(parent)
assert(getmetatable(parent:getFirstChild()).___type == "class<oxy.VekText>")
