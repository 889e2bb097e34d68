-- oxy.VekResFont: the own text fonts of the bundle by name, one object per
-- item, only text font items.
local f = oxy.VekResFont("fonts/t.vek")
assert(getmetatable(f).___type == "class<oxy.VekResFont>")
local again = oxy.VekResFont("sub/../fonts/t.vek")
local t1 = oxy.VekText(f):setText("A")
local t2 = oxy.VekText(again):setText("A")
-- Before the file has arrived the font is empty: no glyph, no width.
local _, _, w = t1:getTextRect()
assert(w == 0, w)
deliver()
-- The same font for both names, filled now; the fields lay out again.
local _, _, w1 = t1:getTextRect()
local _, _, w2 = t2:getTextRect()
assert(w1 == 5 and w2 == 5, tostring(w1) .. " " .. tostring(w2))

-- A file that ends inside its glyph table: refused, the font stays empty.
local cut = oxy.VekResFont("fonts/cut.vek")
deliver()
local _, _, wc = oxy.VekText(cut):setText("AB"):getTextRect()
assert(wc == 0, wc)

local errors = {
    {function() oxy.VekResFont("x.ogg") end, "resource 'x.ogg' is a sound, not a text font"},
    {function() oxy.VekResFont("fonts/f.fnt") end, "is a bitmap font, not a text font"},
    {function() oxy.VekResFont("fonts/none.vek") end, "res"},
    {function() oxy.VekResFont() end, "string expected, got no value"},
}
for _, e in ipairs(errors) do expect_error(e[1], e[2]) end
