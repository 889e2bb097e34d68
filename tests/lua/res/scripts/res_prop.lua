-- oxy.ResProp: each option set selects the copy listed under its key. The
-- fixture bundle holds "img/k.png" under each key below; the copy under
-- key i is i pixels wide.
local cases = {
    {"?1010?1?0?", function(p) end},
    {"?1010?1?0?", function(p) p:setTrim("ALPHA"):setAlpha(0):setMaskRed(false):setMaskRed(256) end},
    {"?1011?1?0?", function(p) p:setMaskRed(true) end},
    {"?101-1?1?0?", function(p) p:setMaskRed(255) end},
    {"?101-1?1?0?", function(p) p:setMaskRed("-1") end},
    {"?2010?0.5?0?", function(p) p:setTrim("Black"):setScale(2) end},
    {"?2010?0.5?0?", function(p) p:setTrim(2.0):setScale(2) end},
    {"?1010?1?255?", function(p) p:setBackground(0x000000FF) end},
    {"?1010?1?255?", function(p) p:setBackground("no such colour") end},
    {"?1010?1?65535?", function(p) p:setBackground(0xFF0000FF) end},
    {"?1010?1?4294967295?", function(p) p:setBackground() end},
    {"?1010?1?4294967295?", function(p) p:setBackground(oxy.Color("white")) end},
    {"?0010?1?0?", function(p) p:setTrim(false) end},
    {"?0010?1?0?", function(p) p:setTrim(0) end},
    {"?1110?1?0?", function(p) p:setLossless(1) end},
    {"?1000?1?0?", function(p) p:setAlpha() end},
    {"?1000?1?0?", function(p) p:setAlpha(false) end},
    {"?1010?0.3333?0?", function(p) p:setScale(3) end},
    {"?1010?2?0?", function(p) p:setScale(0.5) end},
    {"?1010?1.25?0?", function(p) p:setScale(0.8) end},
}
local keys = {
    "?1010?1?0?", "?1011?1?0?", "?101-1?1?0?", "?2010?0.5?0?", "?1010?1?255?", "?1010?1?65535?",
    "?1010?1?4294967295?", "?0010?1?0?", "?1110?1?0?", "?1000?1?0?", "?1010?0.3333?0?", "?1010?2?0?",
    "?1010?1.25?0?",
}
local width = {}
for i, key in ipairs(keys) do width[key] = i end

local anims = {}
for i, case in ipairs(cases) do
    local p = oxy.ResProp()
    case[2](p)
    anims[i] = oxy.ResAnim("img/k.png", false, p)
end
-- A number as the options: the scale of default options.
local byNumber = oxy.ResAnim("img/k.png", false, 0.5)
deliver()
for i, case in ipairs(cases) do
    assert(anims[i]:getW() == width[case[1]], string.format("case %d: %s gave %s", i, case[1], anims[i]:getW()))
end
assert(byNumber:getW() == width["?1010?2?0?"])

-- The setters return the option set, and a failing one changes nothing.
local p = oxy.ResProp()
assert(p:setTrim(1):setScale(1):setAlpha(true):setLossless(false):setMaskRed(0):setBackground(0) == p)
local errors = {
    {function() p:setTrim("none") end, "bad value"},
    {function() p:setTrim(3) end, "bad value"},
    {function() p:setTrim(-1) end, "bad value"},
    {function() p:setTrim(2.5) end, "number has no integer representation"},
    {function() p:setTrim({}) end, "number expected, got table"},
    {function() p:setMaskRed(1.5) end, "number has no integer representation"},
    {function() p:setMaskRed() end, "number expected, got no value"},
    {function() p:setScale("big") end, "number expected, got string"},
    {function() p:setBackground(1.5) end, "number has no integer representation"},
    {function() p:setBackground({}) end, "expect userdata, got table"},
    {function() oxy.ResProp.setTrim(oxy.AtlasDesc(), 1) end, "bad argument #1 to 'setTrim' (oxy.ResProp expected, got oxy.AtlasDesc)"},
}
for _, e in ipairs(errors) do expect_error(e[1], e[2]) end
-- Still the background 0 set above: the default key.
assert(oxy.ResAnim("img/k.png", false, p):getW() == 1)
