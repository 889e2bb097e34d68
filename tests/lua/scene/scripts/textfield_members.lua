-- oxy.TextField without a font, and oxy.HAlign / oxy.VAlign.
assert(oxy.HAlign.DEFAULT == 0 and oxy.HAlign.LEFT == 1 and oxy.HAlign.MIDDLE == 2 and oxy.HAlign.RIGHT == 3)
assert(oxy.VAlign.DEFAULT == 0 and oxy.VAlign.BASELINE == 1 and oxy.VAlign.TOP == 2)
assert(oxy.VAlign.MIDDLE == 3 and oxy.VAlign.BOTTOM == 4)
assert(oxy.HAlign.CENTER == nil and oxy.VAlign.CENTER == nil)
expect_error(function() oxy.VAlign.TOP = 7 end, "property 'module<oxy.VAlign>.TOP' is read-only")
expect_error(function() oxy.HAlign.LEFT = 7 end, "property 'module<oxy.HAlign>.LEFT' is read-only")
assert(oxy.VAlign.TOP == 2)
local listed = {}
for key, value in pairs(oxy.HAlign) do listed[#listed + 1] = key .. "=" .. value end
table.sort(listed)
assert(table.concat(listed, " ") == "DEFAULT=0 LEFT=1 MIDDLE=2 RIGHT=3", table.concat(listed, " "))

-- A new text field.
local t = oxy.TextField(1, 2, 3)
assert(getmetatable(t).___type == "class<oxy.TextField>")
assert(t:getW() == 0 and t:getH() == 0 and t:getParent() == nil)
assert(t:getText() == "")
assert(t:getHAlign() == 0 and t:getVAlign() == 0)
assert(t:getFontSize() == 0 and t:getLinesOffset() == 0 and t:getKerning() == 0)
assert(t:getMultiline() == false and t:getBreakLongWords() == false)
assert(t:getOutline() == 0 and t:getWeight() == 0.5)
assert(t:getOutlineColor():getRGBA() == 4278190080)
local r = t:getTextRect()
assert(getmetatable(r).___type == "class<oxy.RectF>")
assert(r:getX() == 0 and r:getY() == 0 and r:getW() == 0 and r:getH() == 0)

-- Without a font: no font object, a neutral scale, no error from the layout.
assert(t:getFont() == nil)
assert(t:getFontScale() == 1)
t:setText("hello")
assert(t:getTextRect():getW() == 0)

-- Setters and getters, by table: {setter, arguments, getter, expected}.
local cases = {
    {"setVAlign", {4}, "getVAlign", 4},
    {"setHAlign", {3}, "getHAlign", 3},
    {"setHAlign", {-1}, "getHAlign", 4294967295},
    {"setVAlign", {99}, "getVAlign", 99},
    {"setHAlign", {2.0}, "getHAlign", 2},
    {"setFontSize", {24}, "getFontSize", 24},
    {"setFontSize", {-3}, "getFontSize", -3},
    {"setLinesOffset", {-5}, "getLinesOffset", -5},
    {"setKerning", {2}, "getKerning", 2},
    {"setMultiline", {0}, "getMultiline", true},
    {"setMultiline", {nil}, "getMultiline", false},
    {"setMultiline", {true}, "getMultiline", true},
    {"setMultiline", {}, "getMultiline", false},
    {"setBreakLongWords", {"yes"}, "getBreakLongWords", true},
    {"setBreakLongWords", {false}, "getBreakLongWords", false},
    {"setOutline", {0.25}, "getOutline", 0.25},
    {"setWeight", {0.75}, "getWeight", 0.75},
    {"setText", {42}, "getText", "42"},
    {"setText", {"plain"}, "getText", "plain"},
    {"setHtmlText", {"a<br/>b"}, "getText", "a<br/>b"},
}
for i, case in ipairs(cases) do
    local setter, args, getter, expected = case[1], case[2], case[3], case[4]
    assert(t[setter](t, table.unpack(args, 1, #args)) == t, setter .. " returns self")
    local got = t[getter](t)
    assert(got == expected, string.format("case %d %s: %s", i, setter, tostring(got)))
end

-- setAlign: vertical first.
t:setAlign(4, 3)
assert(t:getVAlign() == 4 and t:getHAlign() == 3)
-- Single precision.
t:setOutline(0.1)
assert(t:getOutline() ~= 0.1 and math.abs(t:getOutline() - 0.1) < 1e-7)

-- Outline colour: colour forms, a copy out.
t:setOutlineColor("red")
assert(t:getOutlineColor():getRGBA() == 0xFF0000FF)
local oc = t:getOutlineColor()
oc:setAlpha(0)
assert(t:getOutlineColor():getAlpha() == 255)
t:setOutlineColor()
assert(t:getOutlineColor():getRGBA() == 0xFFFFFFFF)

-- Argument errors leave the field unchanged.
t:setFontSize(10)
local errors = {
    {"setFontSize", {1.5}, "number has no integer representation"},
    {"setFontSize", {}, "bad argument #2"},
    {"setHAlign", {"left"}, "bad argument #2"},
    {"setVAlign", {0.5}, "number has no integer representation"},
    {"setAlign", {1}, "bad argument #3"},
    {"setLinesOffset", {{}}, "bad argument #2"},
    {"setKerning", {2.25}, "number has no integer representation"},
    {"setOutline", {}, "bad argument #2"},
    {"setWeight", {"heavy"}, "bad argument #2"},
    {"setText", {}, "bad argument #2"},
    {"setText", {{}}, "bad argument #2"},
    {"setHtmlText", {true}, "bad argument #2"},
    {"setOutlineColor", {2.5}, "number has no integer representation"},
    {"setFont", {}, "expect userdata, got no value"},
    {"setFont", {"system"}, "expect userdata, got string"},
}
for _, case in ipairs(errors) do
    expect_error(function() t[case[1]](t, table.unpack(case[2], 1, #case[2])) end, case[3])
end
expect_error(function() t:setFont(nil) end, "expect userdata, got nil")
assert(t:getFontSize() == 10 and t:getFont() == nil)

-- Wrong selves.
expect_error(function() oxy.TextField.setText(3, "x") end, "bad argument #1 to 'setText' (oxy.TextField expected, got number)")
expect_error(function() oxy.TextField.getText(oxy.Sprite()) end,
             "bad argument #1 to 'getText' (oxy.TextField expected, got oxy.Sprite)")

-- A text field handed out as an actor arrives as oxy.TextField.
local parent = oxy.Actor()
t:setParent(parent)
local back = parent:getFirstChild()
assert(getmetatable(back).___type == "class<oxy.TextField>")
assert(back:getFontSize() == 10)
