-- oxy.AtlasDesc: a description names its atlas by its content; the fixture
-- bundle lists the atlases of an empty description and of {1 = img/a.png}.
local helper = require("/sub/atlas_helper")

local function found(d)
    local ok, anim = pcall(oxy.ResAnim, d)
    return ok and anim or nil, anim
end

local empty = oxy.AtlasDesc()
assert(found(empty), "134947670")
-- setScale and removeAlpha return the description and change nothing.
assert(empty:setScale(2) == empty and empty:removeAlpha() == empty)
assert(found(empty))

local d = oxy.AtlasDesc()
assert(d:add(1, "/img/a.png") == d)
assert(found(d), "690990204")
-- Relative to this script's folder, replaced under the same id, ids of 32 bits.
local cases = {
    function(x) x:add(1, "img/a.png") end,
    function(x) x:add(1, "other.png"):add(1, "img/a.png") end,
    function(x) x:add(4294967297, "/img/a.png") end,
    function(x) x:add("1", "img/./a.png") end,
    function(x) x:add(1.0, "img\\a.png") end,
}
for i, setup in ipairs(cases) do
    local x = oxy.AtlasDesc()
    setup(x)
    assert(found(x), "case " .. i)
end
-- The same content twice is the same animation.
oxy.ResAnim(d):setFramesCount(2)
assert(oxy.ResAnim(d):getFramesCount() == 2)

-- From a script in another folder the same relative name is another image.
local other = oxy.AtlasDesc()
helper(other)
local _, message = found(other)
assert(tostring(message):find("no atlas of the bundle lists the pictures 1 'sub/img/a.png': ", 1, true),
       tostring(message))
-- More entries, another name.
d:add(2, "img/a.png")
assert(not found(d))

local errors = {
    {function() d:add({}, "x") end, "number expected, got table"},
    {function() d:add(true, "x") end, "number expected, got boolean"},
    {function() d:add(1.5, "x") end, "number has no integer representation"},
    {function() d:add(1, {}) end, "string expected, got table"},
    {function() d:add(1, "../../x.png") end, "bad path"},
    {function() d:setScale("big") end, "number expected, got string"},
    {function() oxy.AtlasDesc.add(oxy.ResProp(), 1, "x") end, "bad argument #1 to 'add' (oxy.AtlasDesc expected, got oxy.ResProp)"},
}
for _, e in ipairs(errors) do expect_error(e[1], e[2]) end
-- A failing add leaves the description as it was.
local kept = oxy.AtlasDesc():add(1, "/img/a.png")
pcall(kept.add, kept, 1, "../../x.png")
assert(found(kept))

-- oxy.AtlasDescItem is there, with nothing to make one.
assert(oxy.AtlasDescItem ~= nil)
expect_error(function() oxy.AtlasDescItem() end, "attempt to call")
