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
-- A meter rolls over at its width, as SAS meters do.
assert(sas.pack_ans{address = 1, command = 0x1A, data = {credit_meter = 912345678}}:sub(3, 6) == "\x12\x34\x56\x78")
-- Any other BCD field refuses a value wider than itself: a cut amount or
-- game number would be another figure on the wire.
f.fails(false, "bad serial parameter 'game_number' write BCD, 12345 has more than 4 digits",
        sas.pack_cmd{address = 1, command = 0x52, data = {game_number = 12345}})
assert(sas.pack_cmd{address = 1, command = 0x52, data = {game_number = 9999}}:sub(3, 4) == "\x99\x99")
local lock = {asset_number = 1, lock_status = 0, available_transfers = 0, host_cashout_status = 0, aft_status = 0,
              max_buffer_index = 0, current_cashable_amount = 10^10, current_restricted_amount = 0,
              current_nonrestricted_amount = 0, gaming_machine_transfer_limit = 0, restricted_expiration = 0,
              restricted_pool_id = 0}
f.fails(false, "bad serial parameter 'current_cashable_amount' write BCD, 10000000000 has more than 10 digits",
        sas.pack_ans{address = 1, command = 0x74, data = lock})
lock.current_cashable_amount = 10^10 - 1
assert(sas.unpack_ans(sas.pack_ans{address = 1, command = 0x74, data = lock}).data.current_cashable_amount == 10^10 - 1)
-- BCD has no sign: a negative number is refused, in a meter too.
f.fails(false, "bad serial argument credit_meter is negative",
        sas.pack_ans{address = 1, command = 0x1A, data = {credit_meter = -1}})
f.fails(false, "bad serial argument game_number is negative",
        sas.pack_cmd{address = 1, command = 0x52, data = {game_number = -1.0}})

-- A poll that the machine acknowledges is answered with its address alone.
for _, code in ipairs{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0E, 0x2E, 0x75, 0x7F,
                      0x80, 0x86, 0x8A, 0x8B, 0x8C, 0xAA} do
    assert(sas.pack_ans{address = 5, command = code, data = {}} == "\x05", string.format("%02X", code))
end
f.fails(false, "command = 0x01 address > 127", sas.pack_ans{address = 0x85, command = 0x01})
-- A known read poll packs without a data table.
assert(sas.pack_cmd{address = 1, command = 0x1F} == "\x01\x1f")

-- Address and command are Lua integers.
expect_error(function() sas.pack_cmd{command = 8} end, "number expected")
expect_error(function() sas.pack_cmd{address = 1, command = "x"} end, "number expected")
expect_error(function() sas.pack_ans{address = 1.5, command = 0x1A} end, "number has no integer representation")
