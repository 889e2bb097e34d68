-- bin_to_uuid and utf8toTable.
local u = oxy.utils

local bytes = ""
for i = 0, 15 do bytes = bytes .. string.char(i) end
assert(u.bin_to_uuid(bytes) == "00010203-0405-0607-0809-0a0b0c0d0e0f")
assert(u.bin_to_uuid(string.rep("\255", 16)) == "ffffffff-ffff-ffff-ffff-ffffffffffff")
for _, length in ipairs({0, 15, 17, 32}) do
    assert(select("#", u.bin_to_uuid(string.rep("x", length))) == 0, "length " .. length)
end
expect_error(function() u.bin_to_uuid() end, "bad argument #1")

-- text, characters
local cases = {
    {"", {}},
    {"abc", {"a", "b", "c"}},
    {"a\195\169\226\130\172", {"a", "\195\169", "\226\130\172"}},     -- a, e acute, euro sign
    {"\240\159\152\128", {"\240\159\152", "\128"}},                      -- a 4-byte lead takes three
    {"x\226\130", {"x", "\226\130"}},                                    -- cut short: what remains
    {"\195", {"\195"}},
    {"\128\191", {"\128", "\191"}},                                      -- stray continuation bytes
    {"a\0b", {"a", "\0", "b"}},                                          -- a zero byte is a character
}
for _, case in ipairs(cases) do
    local result = u.utf8toTable(case[1])
    assert(#result == #case[2], string.format("%q: %d characters", case[1], #result))
    for i, expected in ipairs(case[2]) do
        assert(result[i] == expected, string.format("%q: character %d is %q", case[1], i, result[i]))
    end
end
