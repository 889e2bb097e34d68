-- Frames built from tables and decoded again, for both sides of a link.
local f = require("/sub/sas_frames")
local sas = oxy.sas

-- The bill denominations poll for address 1 with every field 0.
local bills = {bill_denom_0 = 0, bill_denom_1 = 0, bill_denom_2 = 0, bill_denom_3 = 0, bill_flag = 0}
local frame = sas.pack_cmd{address = 1, command = 0x08, data = bills}
assert(f.hex(frame) == "01 08 00 00 00 00 00 8D BE", f.hex(frame))
local decoded = sas.unpack_cmd(frame)
assert(decoded.command == 8 and decoded.address == 1 and decoded.type == "long_poll")
assert(decoded.description == "7-5 Configure bill denominations", decoded.description)
assert(decoded.broadcast == nil)
for name, value in pairs(bills) do assert(decoded.data[name] == value, name) end

-- Fixed frames from the tables: each packs to the bytes given and decodes back.
local vectors = {
    {pack = sas.pack_cmd, unpack = sas.unpack_cmd, type = "long_poll",
     t = {address = 1, command = 0x08, data = {bill_denom_0 = 0x05, bill_denom_1 = 0x80, bill_denom_2 = 0, bill_denom_3 = 0xFF, bill_flag = 1}},
     hex = "01 08 05 80 00 FF 01"},
    {pack = sas.pack_ans, unpack = sas.unpack_ans, type = "response",
     t = {address = 1, command = 0x1A, data = {credit_meter = 12345678}}, hex = "01 1A 12 34 56 78"},
    {pack = sas.pack_ans, unpack = sas.unpack_ans, type = "response",
     t = {address = 3, command = 0x18, data = {games_since_powerup = 1234, games_since_door_closed = 9}},
     hex = "03 18 12 34 00 09"},
}
for _, v in ipairs(vectors) do
    local bytes = v.pack(v.t)
    assert(bytes == f.sealed(v.hex), f.hex(bytes))
    assert(f.crc(bytes) == 0)
    local back = v.unpack(bytes)
    assert(back.address == v.t.address and back.command == v.t.command and back.type == v.type, v.hex)
    for name, value in pairs(v.t.data) do assert(back.data[name] == value, name) end
end

-- A read poll: address and command only, no fields, no CRC, no data key.
assert(sas.pack_cmd{address = 1, command = 0x1A} == "\x01\x1a")
decoded = sas.unpack_cmd("\x01\x1a")
assert(decoded.data == nil and decoded.description == "7-1 Send current credits")
-- Only the low 8 bits of address and command count; pack_cmd takes address 0.
assert(sas.pack_cmd{address = 257, command = 0x11A} == "\x01\x1a")
assert(sas.pack_cmd{address = 0, command = 0x1A} == "\x00\x1a")
assert(sas.unpack_cmd("\x00\x1a").broadcast == nil)

-- Selected meters of game 1: a list keyed from 0, the length byte states the body.
local codes = {[0] = {meter_code = 0x00}, {meter_code = 0x01}, {meter_code = 0x0C}}
frame = sas.pack_cmd{address = 1, command = 0x2F, data = {game_number = 1, game_meter = codes}}
assert(frame == f.sealed("01 2F 05 00 01 00 01 0C"), f.hex(frame))
assert(frame:byte(3) == #frame - 5)
decoded = sas.unpack_cmd(frame)
assert(decoded.data.game_number == 1)
for i = 0, 2 do assert(decoded.data.game_meter[i].meter_code == codes[i].meter_code) end
assert(decoded.data.game_meter[3] == nil and decoded.data.game_meter[1] ~= nil)

-- Keys 0, 1 and 3: the list ends at the first missing key. A list from 1 has no item.
frame = sas.pack_cmd{address = 1, command = 0x2F,
                     data = {game_number = 2, game_meter = {[0] = {meter_code = 1}, [1] = {meter_code = 2}, [3] = {meter_code = 3}}}}
assert(frame == f.sealed("01 2F 04 00 02 01 02"), f.hex(frame))
frame = sas.pack_cmd{address = 1, command = 0x2F, data = {game_number = 2, game_meter = {{meter_code = 1}}}}
assert(frame == f.sealed("01 2F 02 00 02"), f.hex(frame))
assert(next(sas.unpack_cmd(frame).data.game_meter) == nil)

-- The answer with ten meters, each as wide as the meter dictionary says.
local meters = {}
for i = 0, 9 do meters[i] = {meter_code = i, meter_value = 1000 * i + 7} end
frame = sas.pack_ans{address = 5, command = 0x2F, data = {game_number = 12, game_meter = meters}}
assert(f.crc(frame) == 0 and frame:byte(3) == #frame - 5)
decoded = sas.unpack_ans(frame)
assert(decoded.type == "response" and decoded.address == 5 and decoded.data.game_number == 12)
for i = 0, 9 do
    assert(decoded.data.game_meter[i].meter_code == i)
    assert(decoded.data.game_meter[i].meter_value == 1000 * i + 7)
end
-- An eleventh meter is refused.
meters[10] = {meter_code = 10, meter_value = 1}
f.fails(false, "bad serial pack vector size", sas.pack_ans{address = 5, command = 0x2F, data = {game_number = 12, game_meter = meters}})

-- The general poll, one byte with bit 7 set.
decoded = sas.unpack_cmd("\x81")
assert(decoded.address == 1 and decoded.description == "General Poll" and decoded.type == "general_poll")
assert(sas.unpack_cmd("\x80").address == 0)

-- Exceptions, one byte from the machine.
decoded = sas.unpack_ans("\x00")
assert(decoded.exception == 0 and decoded.description == "2-1, 12-6 No activity")
assert(decoded.type == "exception" and decoded.exception_type == "N")
assert(sas.unpack_ans("\x3f").exception_type == "P")

-- A poll the machine acknowledges is answered with its address alone (a
-- single received byte reads as an exception code, above).
assert(sas.pack_ans{address = 1, command = 0x7F} == "\x01")
assert(sas.pack_ans{address = 5, command = 0x01} == "\x05")
