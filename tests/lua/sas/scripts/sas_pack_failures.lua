-- What packing refuses: results for what the module detects, Lua errors
-- for Lua's own checks.
local f = require("/sub/sas_frames")
local sas = oxy.sas

f.fails(nil, "arg is not table", sas.pack_cmd(5))
f.fails(nil, "arg is not table", sas.pack_ans("x"))
f.fails(nil, "arg is not table", sas.pack_ans())
f.fails(false, "unknown command = 0x00", sas.pack_cmd{address = 1, command = 0})
f.fails(false, "unknown command = 0x30", sas.pack_ans{address = 1, command = 0x130})
f.fails(false, "command = 0x1a address = 0", sas.pack_ans{address = 0, command = 0x1A, data = {credit_meter = 1}})
f.fails(false, "command = 0x1a address = 0", sas.pack_ans{address = 256, command = 0x1A})

local function bills(value)
    return {address = 1, command = 8, data = {bill_denom_0 = value, bill_denom_1 = 0, bill_denom_2 = 0, bill_denom_3 = 0, bill_flag = 0}}
end
local results = {
    {256, "bad serial positive overflow"},
    {-1, "bad serial positive overflow"},
    {"12", "bad serial argument bill_denom_0 is not number"},
    {true, "bad serial argument bill_denom_0 is not number"},
    {nil, "bad serial argument bill_denom_0 is not number"},
    {2^64, nil},  -- beyond any integer: a Lua error below
}
for _, c in ipairs(results) do
    if c[2] then f.fails(false, c[2], sas.pack_cmd(bills(c[1]))) end
end
assert(sas.pack_cmd(bills(255)):byte(3) == 0xFF)
assert(sas.pack_cmd(bills(3.0)):byte(3) == 3)
expect_error(function() sas.pack_cmd(bills(2.5)) end, "number has no integer representation")
expect_error(function() sas.pack_cmd(bills(2^64)) end, "number has no integer representation")
-- A float of 2^63 up is taken as the unsigned value: too wide for a byte.
f.fails(false, "bad serial positive overflow", sas.pack_cmd(bills(2^63)))

-- A field list without its data table is Lua's indexing error.
expect_error(function() sas.pack_cmd{address = 1, command = 8} end, "index")
-- A list item that is not a table, likewise.
expect_error(function() sas.pack_cmd{address = 1, command = 0x2F, data = {game_number = 1, game_meter = {[0] = 5}}} end, "index")
-- BCD keeps the low digits of its width.
assert(sas.pack_ans{address = 1, command = 0x1A, data = {credit_meter = 912345678}}:sub(3, 6) == "\x12\x34\x56\x78")
-- A known read poll packs without a data table.
assert(sas.pack_cmd{address = 1, command = 0x1F} == "\x01\x1f")

-- Address and command are Lua integers.
expect_error(function() sas.pack_cmd{command = 8} end, "number expected")
expect_error(function() sas.pack_cmd{address = 1, command = "x"} end, "number expected")
expect_error(function() sas.pack_ans{address = 1.5, command = 0x1A} end, "number has no integer representation")
