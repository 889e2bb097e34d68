-- fromJSON at its edges, as its row says: member names keep every byte (a
-- NUL from an escape too), integers a double cannot hold exactly, the text
-- read up to its first zero byte. Run in the main world and in a script
-- thread's world.
local u = oxy.utils

-- Names with a NUL: each is a member of its own, never cut to what precedes it.
local nameCases = {
    {text = '{"a\\u0000x":1,"a\\u0000y":2}', members = {["a\0x"] = 1, ["a\0y"] = 2}},
    {text = '{"\\u0000":0}', members = {["\0"] = 0}},
    {text = '{"1\\u00002":5}', members = {["1\0" .. "2"] = 5}},
    {text = '{"a":1,"a\\u0000":2,"\\u0000a":3}', members = {a = 1, ["a\0"] = 2, ["\0a"] = 3}},
    {text = '{"7\\u0000":"v\\u0000w","7":6}', members = {["7\0"] = "v\0w", [7] = 6}},
    -- A number that cannot be converted exactly under a name that a later
    -- member replaces: read by way of the value tree, which keeps names whole too.
    {text = '{"n":9007199254740993,"n":1,"a\\u0000x":1,"a\\u0000y":2}', members = {n = 1, ["a\0x"] = 1, ["a\0y"] = 2}},
    {text = '[{"k\\u0000":1},{"k\\u0000":2}]', list = true},
}
for _, case in ipairs(nameCases) do
    local value = u.fromJSON(case.text)
    if case.list then
        assert(#value == 2 and value[1]["k\0"] == 1 and value[2]["k\0"] == 2 and value[1].k == nil, case.text)
    else
        local count = 0
        for name, member in pairs(value) do
            count = count + 1
            assert(case.members[name] == member, case.text .. ": member " .. string.format("%q", tostring(name)))
        end
        for name in pairs(case.members) do count = count - 1 end
        assert(count == 0 and #value == 0, case.text .. ": the members, no more, and no list")
    end
    -- What toJSON writes of it reads back the same.
    local again = u.fromJSON(u.toJSON(value))
    assert(u.toJSON(again) == u.toJSON(value), case.text)
end
assert(u.fromJSON(u.toJSON({["x\0y"] = 1}))["x\0y"] == 1)
assert(u.json_pretty('{"a\\u0000b":1}'):find('"a\\u0000b"', 1, true))

-- Integers: exact up to 2^53 in magnitude; beyond, up to 2^63, an error that
-- says what to write instead; from 2^63 on the nearest double, without a word.
local inexact = "fromJSON: the text holds an integer that a double cannot hold exactly"
local numberCases = {
    {text = "9007199254740992", value = 9007199254740992.0},
    {text = "-9007199254740992", value = -9007199254740992.0},
    {text = "9007199254740993", raises = inexact},
    {text = "[1, -9007199254740993]", raises = inexact},
    {text = "9223372036854775807", raises = inexact},
    {text = "-9223372036854775807", raises = inexact},
    {text = "-9223372036854775808", value = -2.0^63},
    {text = "9223372036854775808", value = 2.0^63},
    {text = "10000000000000000999", value = 1e19},
    {text = "9007199254740993.0", value = 9007199254740992.0},
    {text = "9007199254740993e0", value = 9007199254740992.0},
}
for _, case in ipairs(numberCases) do
    local ok, value = pcall(u.fromJSON, case.text)
    if case.raises then
        assert(not ok and tostring(value):find(case.raises, 1, true), case.text .. ": " .. tostring(value))
        assert(not tostring(value):find("numeric cast", 1, true), case.text)
    else
        local read = type(value) == "table" and value[1] or value
        assert(ok and read == case.value and math.type(read) == "float", case.text .. ": " .. tostring(value))
    end
end
-- A number argument is read as its text: math.maxinteger is such an
-- integer; a float's text has a fraction or an exponent.
expect_error(function() u.fromJSON(math.maxinteger) end, inexact)
assert(u.fromJSON(2^31) == 2^31 and u.fromJSON(2^53) == tonumber(tostring(2^53)))

-- The text is read up to its first zero byte.
assert(u.fromJSON("0\0]") == 0)
assert(u.fromJSON("[7]\0garbage")[1] == 7)
local nothing, why = u.fromJSON("\0[1]")
assert(nothing == nil and why == "json parse error pos=0", tostring(why))
