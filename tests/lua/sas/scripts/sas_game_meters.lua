-- The meters of one game through oxy.sas: 51, 52 and the extended meters of
-- 6F and AF, lists keyed from 0.
local f = require("/sub/sas_frames")
local sas = oxy.sas

assert(sas.pack_cmd{address = 1, command = 0x51} == "\x01\x51")
local frame = sas.pack_ans{address = 1, command = 0x51, data = {number_of_games = 5}}
assert(frame == f.bytes("01 51 00 05 29 92"), f.hex(frame))
assert(sas.unpack_ans(frame).data.number_of_games == 5)

frame = sas.pack_cmd{address = 1, command = 0x52, data = {game_number = 1}}
assert(frame == f.bytes("01 52 00 01 69 3B"), f.hex(frame))
local meters = {game_number = 1, total_coin_in = 12345678, total_coin_out = 2, total_jackpot = 3, games_played = 4}
frame = sas.pack_ans{address = 1, command = 0x52, data = meters}
assert(#frame == 22 and frame:sub(5, 8) == "\x12\x34\x56\x78", f.hex(frame))
local decoded = sas.unpack_ans(frame)
for name, value in pairs(meters) do assert(decoded.data[name] == value, name) end

-- 6F and AF: the same lists under two codes.
local ids = {[0] = {meter_id = 0x0000}, {meter_id = 0x0005}}
frame = sas.pack_cmd{address = 1, command = 0x6F, data = {game_number = 1, game_meters = ids}}
assert(frame == f.bytes("01 6F 06 00 01 00 00 05 00 7F 02"), f.hex(frame))
frame = sas.pack_cmd{address = 1, command = 0xAF, data = {game_number = 1, game_meters = ids}}
assert(frame == f.bytes("01 AF 06 00 01 00 00 05 00 6C AC"), f.hex(frame))
decoded = sas.unpack_cmd(frame)
assert(decoded.description == "7-23 Send extended meters for game n (alternate)")
assert(decoded.data.game_meters[0].meter_id == 0 and decoded.data.game_meters[1].meter_id == 5)
assert(decoded.data.game_meters[2] == nil)
frame = sas.pack_cmd{address = 1, command = 0x6F, data = {game_number = 1, game_meters = {}}}
assert(frame == f.sealed("01 6F 02 00 01"), f.hex(frame))
assert(next(sas.unpack_cmd(frame).data.game_meters) == nil)

local entries = {[0] = {meter_code = 0x0005, meter_size = 4, meter_value = 250},
                 {meter_code = 0x0099, meter_size = 0, meter_value = 0}}
frame = sas.pack_ans{address = 1, command = 0x6F, data = {game_number = 1, game_meters = entries}}
assert(frame == f.bytes("01 6F 0C 00 01 05 00 04 00 00 02 50 99 00 00 CF 03"), f.hex(frame))
decoded = sas.unpack_ans(frame)
assert(decoded.data.game_meters[0].meter_value == 250 and decoded.data.game_meters[0].meter_size == 4)
-- An entry of width 0 carries no value.
assert(decoded.data.game_meters[1].meter_code == 0x99 and decoded.data.game_meters[1].meter_value == nil)
assert(sas.pack_ans{address = 1, command = 0xAF, data = {game_number = 1, game_meters = {[0] = {meter_code = 0x99, meter_size = 0}}}}
       == f.sealed("01 AF 05 00 01 99 00 00"))

f.fails(false, "bad serial BCD size X",
        sas.pack_ans{address = 1, command = 0x6F, data = {game_number = 1, game_meters = {[0] = {meter_code = 5, meter_size = 10, meter_value = 1}}}})
f.fails(false, "bad serial BCD size X", sas.unpack_ans(f.sealed("01 6F 05 00 01 05 00 0A")))
f.fails(false, "bad serial positive overflow",
        sas.pack_cmd{address = 1, command = 0x6F, data = {game_number = 1, game_meters = {[0] = {meter_id = 0x10000}}}})
f.fails(false, "bad serial argument meter_id is not number",
        sas.pack_cmd{address = 1, command = 0x6F, data = {game_number = 1, game_meters = {[0] = {}}}})
-- 256 codes are more than a list holds; 127 more than the length byte states.
local many = {}
for i = 0, 255 do many[i] = {meter_id = i} end
f.fails(false, "bad serial pack vector size", sas.pack_cmd{address = 1, command = 0x6F, data = {game_number = 1, game_meters = many}})
many = {}
for i = 0, 126 do many[i] = {meter_id = i} end
f.fails(false, "bad serial pack length", sas.pack_cmd{address = 1, command = 0x6F, data = {game_number = 1, game_meters = many}})
many[126] = nil
assert(#sas.pack_cmd{address = 1, command = 0x6F, data = {game_number = 1, game_meters = many}} == 259)
