-- oxy.BlendMode: seventeen read-only integer constants, each listed by pairs.
local expected = {
    {"DISABLED", 0}, {"PREMUL_ALPHA", 65541}, {"ALPHA", 262149}, {"ADD", 65537},
    {"SCREEN", 65539}, {"MULTIPLE", 458757}, {"INVERSE", 589824}, {"OVERLAY", 458753},
    {"L_ALPHA", 655361}, {"L_MULTIPLY", 655362}, {"L_SUBSTRACT", 655363}, {"L_ADD", 655364},
    {"L_LIGHTEN", 655365}, {"L_DARKEN", 655366}, {"L_SCREEN", 655367}, {"L_REPLACE", 655368},
    {"L_BLEND", 655369},
}
for _, case in ipairs(expected) do
    local name, value = case[1], case[2]
    assert(oxy.BlendMode[name] == value, name)
    assert(math.type(oxy.BlendMode[name]) == "integer", name)
end

assert(oxy.BlendMode.NONE == nil)
expect_error(function() oxy.BlendMode.ADD = 1 end, "property 'module<oxy.BlendMode>.ADD' is read-only")
assert(oxy.BlendMode.ADD == 65537)
local listed = 0
for key, value in pairs(oxy.BlendMode) do
    assert(oxy.BlendMode[key] == value and key:sub(1, 2) ~= "__", "pairs lists " .. tostring(key))
    listed = listed + 1
end
assert(listed == #expected, listed)
