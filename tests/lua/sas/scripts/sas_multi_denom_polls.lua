-- The multi-denomination and game information long polls through oxy.sas:
-- B0-B5, their texts, B4's meter of the width it states and B5's optional
-- fields.
local f = require("/sub/sas_frames")
local trip = require("/sub/sas_round_trip")
local sas = oxy.sas

local frame, decoded = trip.check(false, {address = 1, command = 0xB0,
                                          data = {denomination = 1, base_command = 0x2F, data_varies = "\x03\x00\x01\x0C\x0D"}})
assert(frame == f.sealed("01 B0 07 01 2F 03 00 01 0C 0D"), f.hex(frame))
assert(decoded.description == "16-1 Multi-denom preamble  See Section 16.1", decoded.description)
frame = trip.check(false, {address = 1, command = 0xB0, data = {denomination = 1, base_command = 0x1A, data_varies = ""}})
assert(frame:byte(3) == 2, f.hex(frame))
frame = trip.check(true, {address = 1, command = 0xB0, data = {denomination = 2, base_command = 0x1A, data_varies = "\x00\x00\x15\x00"}})
assert(frame == f.sealed("01 B0 06 02 1A 00 00 15 00"), f.hex(frame))
f.fails(false, "bad serial pack length",
        sas.pack_cmd{address = 1, command = 0xB0, data = {denomination = 1, base_command = 1, data_varies = string.rep("D", 254)}})
assert(sas.pack_cmd{address = 1, command = 0xB0, data = {denomination = 1, base_command = 1, data_varies = string.rep("D", 253)}}:byte(3) == 255)
expect_error(function() sas.pack_cmd{address = 1, command = 0xB0, data = {denomination = 1, base_command = 1}} end,
             "string expected, got nil")

assert(sas.pack_cmd{address = 1, command = 0xB1} == "\x01\xb1")
frame = trip.check(true, {address = 1, command = 0xB1, data = {current_player_denomination = 3}})
assert(frame == f.sealed("01 B1 03") and #frame == 5)
frame = trip.check(true, {address = 1, command = 0xB2, data = {number_of_denominations = 3, player_denomination = "\x01\x02\x03"}})
assert(frame == f.sealed("01 B2 04 03 01 02 03"), f.hex(frame))
f.fails(false, "bad serial write ascii, length",
        sas.pack_ans{address = 1, command = 0xB2, data = {number_of_denominations = 1, player_denomination = string.rep("\x01", 128)}})
frame = trip.check(true, {address = 1, command = 0xB3, data = {token_denomination = 0x17}})
assert(frame == f.sealed("01 B3 01 17") and #frame == 6)

-- B4: the meter is as wide as the size byte before it says; of size 0
-- there is no meter, and no key for it.
frame = trip.check(false, {address = 1, command = 0xB4, data = {game_number = 1, wager_category = 2}})
assert(frame == f.sealed("01 B4 00 01 00 02"), f.hex(frame))
local function b4(payback, size, value)
    return {address = 1, command = 0xB4,
            data = {game_number = 1, wager_category = 2, payback_percentage = payback, coin_in_meter_size = size, coin_in_meter_value = value}}
end
frame, decoded = trip.check(true, b4("9550", 0, nil))
assert(frame == f.sealed("01 B4 09 00 01 00 02 39 35 35 30 00"), f.hex(frame))
assert(decoded.data.coin_in_meter_value == nil)
assert(sas.pack_ans(b4("9550", 0, 5)) == frame)
frame = trip.check(true, b4("9550", 4, 12345))
assert(frame == f.sealed("01 B4 0D 00 01 00 02 39 35 35 30 04 00 01 23 45"), f.hex(frame))
f.fails(false, "bad serial BCD size X", sas.pack_ans(b4("9550", 10, 1)))
f.fails(false, "bad serial parameter 'payback_percentage' write ascii, min length 4<>3", sas.pack_ans(b4("955", 0, 0)))
f.fails(false, "bad serial BCD size X", sas.unpack_ans(f.sealed("01 B4 0A 00 01 00 02 39 35 35 30 0A 12")))

-- B5: the optional fields are taken when their keys hold a value and come
-- back only when the frame carries them.
local function b5(optional)
    local data = {game_number = 5, max_bet = 250, progressive_group = 1, progressive_levels = 3}
    for k, v in pairs(optional) do data[k] = v end
    return {address = 1, command = 0xB5, data = data}
end
frame, decoded = trip.check(true, b5{})
assert(frame == f.sealed("01 B5 09 00 05 02 50 01 03 00 00 00"), f.hex(frame))
assert(decoded.data.game_name == nil and decoded.data.paytable_name == nil and decoded.data.wager_categories == nil)
frame, decoded = trip.check(true, b5{game_name = "POKER", paytable_name = "", wager_categories = 12})
assert(frame:byte(3) == 18, f.hex(frame))
assert(decoded.data.paytable_name == "" and decoded.data.wager_categories == 12)
-- Only the last fields can be missing: a lone pay table name reads back as the game name.
decoded = sas.unpack_ans(sas.pack_ans(b5{paytable_name = "TABLE"}))
assert(decoded.data.game_name == "TABLE" and decoded.data.paytable_name == nil)
f.fails(false, "bad serial write ascii, length", sas.pack_ans(b5{game_name = string.rep("G", 21)}))
f.fails(false, "bad serial argument wager_categories is not number", sas.pack_ans(b5{wager_categories = "12"}))

-- Random values inside each field's limits; of B5's optional fields the
-- first n.
trip.random(false, 0xB0, function() return {denomination = trip.u8(), base_command = trip.u8(), data_varies = trip.text(0, 253)} end)
trip.random(true, 0xB0, function() return {denomination = trip.u8(), base_command = trip.u8(), data_varies = trip.text(0, 253)} end)
trip.random(true, 0xB1, function() return {current_player_denomination = trip.u8()} end)
trip.random(true, 0xB2, function() return {number_of_denominations = trip.u8(), player_denomination = trip.text(0, 127)} end)
trip.random(true, 0xB3, function() return {token_denomination = trip.u8()} end)
trip.random(false, 0xB4, function() return {game_number = trip.bcd(2), wager_category = trip.bcd(2)} end)
trip.random(true, 0xB4, function()
    local size = math.random(0, 9)
    return {game_number = trip.bcd(2), wager_category = trip.bcd(2), payback_percentage = trip.text(4, 4),
            coin_in_meter_size = size, coin_in_meter_value = size > 0 and trip.bcd(size) or nil}
end)
trip.random(false, 0xB5, function() return {game_number = trip.bcd(2)} end)
trip.random(true, 0xB5, function()
    local held = math.random(0, 3)
    local optional = {}
    if held > 0 then optional.game_name = trip.text(0, 20) end
    if held > 1 then optional.paytable_name = trip.text(0, 20) end
    if held > 2 then optional.wager_categories = trip.bcd(2) end
    local t = b5(optional)
    t.address = math.random(1, 127)
    t.data.game_number, t.data.max_bet = trip.bcd(2), trip.bcd(2)
    t.data.progressive_group, t.data.progressive_levels = trip.u8(), trip.u32()
    return t.data
end)
