-- oxy.ResFont and oxy.ResFontBM: bundle fonts by name, only fonts, and a
-- bitmap font arriving as its own class wherever a font is handed out.
local f = oxy.ResFontBM("fonts/f.fnt")
assert(getmetatable(f).___type == "class<oxy.ResFontBM>")
-- Before the font is delivered a text field cannot be laid out: asking for
-- its rectangle says so, which an empty text never does; once delivered,
-- the layout runs.
local early = oxy.TextField():setSize(200, 40):setFont(f):setText("AB")
expect_error(function() early:getTextRect() end, "aligner: no font")
assert(oxy.TextField():setSize(200, 40):getTextRect():getW() == 0)
deliver()
assert(early:getTextRect():getW() > 0)
local t = oxy.TextField():setFont(f)
assert(getmetatable(t:getFont()).___type == "const_class<oxy.ResFontBM>")

-- A font whose description names a page the bundle lacks is delivered
-- unusable: a field in it says there is no font; the scripts go on.
local lost = oxy.ResFontBM("fonts/lost.fnt")
deliver()
local unusable = oxy.TextField():setSize(200, 40):setFont(lost):setText("AB")
expect_error(function() unusable:getTextRect() end, "aligner: no font")
assert(early:getTextRect():getW() > 0)

expect_error(function() oxy.ResFont() end, "attempt to call")
local errors = {
    {function() oxy.ResFontBM("x.ogg") end, "resource 'x.ogg' is a sound, not a bitmap font"},
    {function() oxy.ResFontBM("fonts/none.fnt") end, "res"},
    {function() oxy.ResFontBM({}) end, "string expected, got table"},
    {function() oxy.ResFontBM() end, "string expected, got no value"},
}
for _, e in ipairs(errors) do expect_error(e[1], e[2]) end
-- A font class is no animation.
expect_error(function() oxy.Sprite():setAnimFrame(f) end, "class<oxy.AnimFrame> expected, got class<oxy.ResFontBM>")
