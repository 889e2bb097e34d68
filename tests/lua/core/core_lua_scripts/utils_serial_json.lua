-- The serialiser and JSON as scripts reach them through oxy.utils.
local u = oxy.utils

local value = {1, "two", {three = 3.5, flag = true}, name = "x\0y"}
local copy = u.serialFromStr(u.serialToStr(value))
assert(copy[1] == 1 and copy[2] == "two" and copy[3].three == 3.5 and copy[3].flag == true)
assert(copy.name == "x\0y")
assert(math.type(copy[1]) == "integer")

-- What the encoding cannot hold is written as nil.
assert(u.serialFromStr(u.serialToStr(print)) == nil)
assert(u.serialFromStr(u.serialToStr()) == nil)

expect_error(function() u.serialFromStr("") end, "unserialize error")
expect_error(function() u.serialFromStr() end, "bad argument #1")

assert(u.toJSON({a = 1}) == '{"a":1}', u.toJSON({a = 1}))
assert(u.toJSON({1, 2}, true):find("\n", 1, true))
local decoded = u.fromJSON('{"list":[1,2,3],"s":"t"}')
assert(#decoded.list == 3 and decoded.s == "t")

local nothing, message = u.fromJSON('{"a":')
assert(nothing == nil and message:match("^json parse error pos=%d+$"), tostring(message))

assert(u.json_pretty('{"a":[1]}'):find('\n    "a"', 1, true))
-- Text that is not JSON gives nil and the reason, as fromJSON does, not "null".
for _, case in ipairs({{"[1,", 3}, {"", 0}, {"{bad", 1}}) do
    local pretty, why = u.json_pretty(case[1])
    assert(pretty == nil and why == "json parse error pos=" .. case[2], tostring(pretty) .. " " .. tostring(why))
end
assert(u.json_pretty("null") == "null")
