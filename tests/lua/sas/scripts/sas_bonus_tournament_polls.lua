-- The legacy bonus and tournament long polls through oxy.sas: 8A-8C, 90
-- and 95-9A.
local f = require("/sub/sas_frames")
local trip = require("/sub/sas_round_trip")
local sas = oxy.sas

local frame, decoded = trip.check(false, {address = 1, command = 0x8A, data = {bonus_amount = 1500, tax_status = 1}})
assert(frame == f.sealed("01 8A 00 00 15 00 01"), f.hex(frame))
assert(decoded.description == "13-2 Initiate a legacy bonus pay")
frame = trip.check(false, {address = 1, command = 0x8B,
                           data = {minimum_win = 100, maximum_win = 99999999, multiplier_tax_status = 2, enable = 1, wager_type = 255}})
assert(frame == f.sealed("01 8B 00 00 01 00 99 99 99 99 02 01 FF"), f.hex(frame))
assert(sas.unpack_cmd(frame).description == "13-3 Initiate multiplied jackpot mode (obsolete)")
frame = trip.check(false, {address = 1, command = 0x8C, data = {game_number = 3, time = 1230, credits = 5000, pulses = 1}})
assert(frame == f.sealed("01 8C 00 03 12 30 00 00 50 00 01"), f.hex(frame))
frame = trip.check(true, {address = 1, command = 0x90, data = {multiplier = 10, multiplied_win = 12345678, tax_status = 2, bonus = 900}})
assert(frame == f.sealed("01 90 0A 12 34 56 78 02 00 00 09 00"), f.hex(frame))

-- The game-number polls and their meters.
for code = 0x95, 0x9A do
    frame, decoded = trip.check(false, {address = 1, command = code, data = {game_number = 1}})
    assert(frame == f.sealed(string.format("01 %02X 00 01", code)), f.hex(frame))
end
assert(decoded.description == "13-5 Send legacy bonus meters")
frame, decoded = trip.check(true, {address = 1, command = 0x96, data = {game_number = 2, game_count = 2}})
assert(frame == f.sealed("01 96 00 02 00 00 00 02") and decoded.description == "11-1 Send tournament games won")
frame = trip.check(true, {address = 1, command = 0x99,
                          data = {game_number = 1, game_count = 5, game_count_1 = 2, game_credits = 100, game_credits_sas = 80}})
assert(frame == f.sealed("01 99 00 01 00 00 00 05 00 00 00 02 00 00 01 00 00 00 00 80"), f.hex(frame))
frame = trip.check(true, {address = 1, command = 0x9A, data = {game_number = 12, deductible = 1, non_deductible = 22, wager_match = 333}})
assert(frame == f.sealed("01 9A 00 12 00 00 00 01 00 00 00 22 00 00 03 33"), f.hex(frame))

-- An amount wider than its BCD is refused; a byte refuses more than 255; a missing number is named.
f.fails(false, "bad serial parameter 'bonus_amount' write BCD, 123456789 has more than 8 digits",
        sas.pack_cmd{address = 1, command = 0x8A, data = {bonus_amount = 123456789, tax_status = 0}})
frame = sas.pack_cmd{address = 1, command = 0x8A, data = {bonus_amount = 23456789, tax_status = 0}}
assert(frame == f.sealed("01 8A 23 45 67 89 00"), f.hex(frame))
f.fails(false, "bad serial positive overflow", sas.pack_cmd{address = 1, command = 0x8A, data = {bonus_amount = 1, tax_status = 256}})
f.fails(false, "bad serial argument game_count_1 is not number",
        sas.pack_ans{address = 1, command = 0x99, data = {game_number = 1, game_count = 5}})
f.fails(false, "bad format", sas.unpack_ans(f.sealed("01 95 00 01 00 00 00 0A")))
f.fails(false, "pack size = 9 <> 10", sas.unpack_ans(f.sealed("01 95 00 01 00 00 05")))

-- Random values inside each field's limits.
trip.random(false, 0x8A, function() return {bonus_amount = trip.bcd(4), tax_status = trip.u8()} end)
trip.random(false, 0x8B, function()
    return {minimum_win = trip.bcd(4), maximum_win = trip.bcd(4), multiplier_tax_status = trip.u8(), enable = trip.u8(), wager_type = trip.u8()}
end)
trip.random(false, 0x8C, function() return {game_number = trip.bcd(2), time = trip.bcd(2), credits = trip.bcd(4), pulses = trip.u8()} end)
trip.random(true, 0x90, function()
    return {multiplier = trip.u8(), multiplied_win = trip.bcd(4), tax_status = trip.u8(), bonus = trip.bcd(4)}
end)
for code = 0x95, 0x98 do
    trip.random(true, code, function() return {game_number = trip.bcd(2), game_count = trip.bcd(4)} end, 10)
end
trip.random(true, 0x99, function()
    return {game_number = trip.bcd(2), game_count = trip.bcd(4), game_count_1 = trip.bcd(4), game_credits = trip.bcd(4), game_credits_sas = trip.bcd(4)}
end)
trip.random(true, 0x9A, function()
    return {game_number = trip.bcd(2), deductible = trip.bcd(4), non_deductible = trip.bcd(4), wager_match = trip.bcd(4)}
end)
