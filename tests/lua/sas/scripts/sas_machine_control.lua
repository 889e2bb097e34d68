-- The machine control polls through oxy.sas: the orders without data, one
-- game on or off, real-time events on or off.
local f = require("/sub/sas_frames")
local sas = oxy.sas

local orders = {
    [0x01] = "7-4 Shutdown (lock out play)",
    [0x02] = "7-4 Startup (enable play)",
    [0x03] = "7-4 Sound off (all sounds disabled)",
    [0x04] = "7-4 Sound on (all sounds enabled)",
    [0x05] = "7-4 Reel spin or game play sounds disabled",
    [0x06] = "7-4 Enable bill acceptor",
    [0x07] = "7-4 Disable bill acceptor",
    [0x0A] = "7-4 Enter maintenance mode",
    [0x0B] = "7-4 Exit maintenance mode",
}
assert(sas.pack_cmd{address = 1, command = 0x01} == f.bytes("01 01 51 08"))
assert(sas.pack_cmd{address = 1, command = 0x02} == f.bytes("01 02 CA 3A"))
for code, description in pairs(orders) do
    local frame = sas.pack_cmd{address = 7, command = code}
    assert(#frame == 4 and f.crc(frame) == 0, code)
    local decoded = sas.unpack_cmd(frame)
    assert(decoded.command == code and decoded.address == 7 and decoded.data == nil, code)
    assert(decoded.description == description, decoded.description)
    f.fails(false, "bad crc", sas.unpack_cmd(frame:sub(1, 3) .. string.char(frame:byte(4) ~ 1)))
    f.fails(false, "pack size = 2 <> 4", sas.unpack_cmd(frame:sub(1, 2)))
end

-- 09: game 1 on; a game number has four digits at most.
local frame = sas.pack_cmd{address = 1, command = 0x09, data = {game_number = 1, enable = 1}}
assert(frame == f.bytes("01 09 00 01 01 76 FA"), f.hex(frame))
local decoded = sas.unpack_cmd(frame)
assert(decoded.data.game_number == 1 and decoded.data.enable == 1)
assert(decoded.description == "7-6 Enable/disable game n")
f.fails(false, "bad serial parameter 'game_number' write BCD, 12345 has more than 4 digits",
        sas.pack_cmd{address = 1, command = 0x09, data = {game_number = 12345, enable = 0}})
frame = sas.pack_cmd{address = 1, command = 0x09, data = {game_number = 9999, enable = 0}}
assert(frame == f.sealed("01 09 99 99 00"), f.hex(frame))
f.fails(false, "bad serial positive overflow", sas.pack_cmd{address = 1, command = 0x09, data = {game_number = 1, enable = 256}})
f.fails(false, "bad serial argument enable is not number", sas.pack_cmd{address = 1, command = 0x09, data = {game_number = 1}})
f.fails(false, "bad format", sas.unpack_cmd(f.sealed("01 09 0A 00 01")))
f.fails(false, "pack size = 6 <> 7", sas.unpack_cmd(f.sealed("01 09 00 01")))

-- 0E: real-time events on.
frame = sas.pack_cmd{address = 1, command = 0x0E, data = {f_enable = 1}}
assert(frame == f.bytes("01 0E 01 45 D1"), f.hex(frame))
decoded = sas.unpack_cmd(frame)
assert(decoded.data.f_enable == 1 and decoded.description == "12-1 Enable/disable real time event reporting")
assert(sas.unpack_cmd(sas.pack_cmd{address = 1, command = 0x0E, data = {f_enable = 255}}).data.f_enable == 255)
f.fails(false, "bad serial positive overflow", sas.pack_cmd{address = 1, command = 0x0E, data = {f_enable = 300}})
f.fails(false, "bad serial argument f_enable is not number", sas.pack_cmd{address = 1, command = 0x0E, data = {f_enable = "on"}})
