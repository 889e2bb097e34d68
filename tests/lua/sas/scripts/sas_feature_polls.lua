-- The feature, limit and handpay long polls through oxy.sas: 8E, 8F, 94,
-- A0, A4, A8 and AA.
local f = require("/sub/sas_frames")
local trip = require("/sub/sas_round_trip")
local sas = oxy.sas

assert(sas.pack_cmd{address = 1, command = 0x8E} == "\x01\x8e")
local frame = trip.check(true, {address = 1, command = 0x8E,
                                data = {hand_type = 1, hand_0 = 0x10, hand_1 = 0x11, hand_2 = 0x12, hand_3 = 0x13, hand_4 = 0x14}})
assert(frame == f.sealed("01 8E 01 10 11 12 13 14"), f.hex(frame))
local stops = {}
for i = 0, 8 do stops["stops_" .. i] = i + 1 end
frame = trip.check(true, {address = 1, command = 0x8F, data = stops})
assert(frame == f.sealed("01 8F 01 02 03 04 05 06 07 08 09"), f.hex(frame))

-- 94: a poll without fields that still has its CRC.
local decoded
frame, decoded = trip.check(false, {address = 1, command = 0x94})
assert(frame == f.sealed("01 94") and #frame == 4 and decoded.description == "7-14 Remote handpay reset")
frame = trip.check(true, {address = 1, command = 0x94, data = {reset_code = 2}})
assert(frame == f.sealed("01 94 02"), f.hex(frame))

-- A0: one number under the empty key fills the three reserved bytes.
frame, decoded = trip.check(true, {address = 1, command = 0xA0,
                                   data = {game_number = 7, features_1 = 1, features_2 = 0, features_3 = 0, [""] = 0}})
assert(frame == f.sealed("01 A0 00 07 01 00 00 00 00 00"), f.hex(frame))
assert(decoded.data[""] == 0)
frame = sas.pack_ans{address = 1, command = 0xA0, data = {game_number = 7, features_1 = 1, features_2 = 2, features_3 = 3, [""] = 9}}
assert(frame == f.sealed("01 A0 00 07 01 02 03 09 09 09"), f.hex(frame))
f.fails(false, "bad serial argument  is not number",
        sas.pack_ans{address = 1, command = 0xA0, data = {game_number = 7, features_1 = 1, features_2 = 0, features_3 = 0}})

frame = trip.check(true, {address = 1, command = 0xA4, data = {game_number = 3, cash_out_limit = 1200}})
assert(frame == f.sealed("01 A4 00 03 12 00") and #frame == 8, f.hex(frame))
frame = trip.check(false, {address = 1, command = 0xA8, data = {reset_method = 1}})
assert(frame == f.sealed("01 A8 01"), f.hex(frame))
frame = trip.check(true, {address = 1, command = 0xA8, data = {ack_code = 0}})
assert(frame == f.sealed("01 A8 00"), f.hex(frame))
frame, decoded = trip.check(false, {address = 1, command = 0xAA, data = {enable = 1}})
assert(frame == f.sealed("01 AA 01") and decoded.description == "7-23 Enable/disable game auto rebet")
-- One BCD byte holds two digits: a third is refused.
f.fails(false, "bad serial parameter 'enable' write BCD, 107 has more than 2 digits",
        sas.pack_cmd{address = 1, command = 0xAA, data = {enable = 107}})
f.fails(false, "bad format", sas.unpack_cmd(f.sealed("01 AA 0F")))
f.fails(false, "bad serial positive overflow", sas.pack_ans{address = 1, command = 0x94, data = {reset_code = 300}})

-- Random values inside each field's limits.
trip.random(true, 0x8E, function()
    local t = {hand_type = trip.u8()}
    for i = 0, 4 do t["hand_" .. i] = trip.u8() end
    return t
end)
trip.random(true, 0x8F, function()
    local t = {}
    for i = 0, 8 do t["stops_" .. i] = trip.u8() end
    return t
end)
trip.random(true, 0xA0, function()
    return {game_number = trip.bcd(2), features_1 = trip.u8(), features_2 = trip.u8(), features_3 = trip.u8(), [""] = trip.u8()}
end)
trip.random(false, 0xA0, function() return {game_number = trip.bcd(2)} end)
trip.random(true, 0xA4, function() return {game_number = trip.bcd(2), cash_out_limit = trip.bcd(2)} end)
trip.random(false, 0xA8, function() return {reset_method = trip.bcd(1)} end)
trip.random(false, 0xAA, function() return {enable = trip.bcd(1)} end)
