-- The game identity messages through oxy.sas: the fixed-width identity
-- texts under the names of 1F and 53, version and serial number, the
-- enabled-games list, and the authentication fields that the action and
-- the status call for.
local f = require("/sub/sas_frames")
local sas = oxy.sas

local function roundTrip(pack, unpack, t)
    local frame = pack(t)
    assert(f.crc(frame) == 0, f.hex(frame))
    local back = unpack(frame)
    for name, value in pairs(t.data) do assert(back.data[name] == value, name) end
    assert(pack{address = t.address, command = t.command, data = back.data} == frame)
    return frame, back
end

local machine = {game_ID = "AT", additional_ID = "ABC", denomination = 1, max_bet = 5, progressive_group = 2,
                 game_options = 0x0102, paytable_ID = "PT1234", base_percentage = "9250"}
local frame = roundTrip(sas.pack_ans, sas.unpack_ans, {address = 1, command = 0x1F, data = machine})
assert(frame == f.sealed("01 1F 41 54 41 42 43 01 05 02 02 01 50 54 31 32 33 34 39 32 35 30"), f.hex(frame))
assert(sas.unpack_ans(frame).description == "7-14 Send gaming machine ID & information")
machine.paytable_ID = "PT123"
f.fails(false, "bad serial parameter 'paytable_ID' write ascii, min length 6<>5",
        sas.pack_ans{address = 1, command = 0x1F, data = machine})
machine.paytable_ID = "PT12345"
f.fails(false, "bad serial write ascii, length", sas.pack_ans{address = 1, command = 0x1F, data = machine})

local game = {game_number = 12, game_N_ID = "AT", additional_ID = "ABC", denomination = 1, max_bet = 5,
              progressive_group = 2, game_options = 0x0102, paytable = "PT1234", base_percent = "9250"}
frame = roundTrip(sas.pack_ans, sas.unpack_ans, {address = 1, command = 0x53, data = game})
assert(#frame == 26)
-- The 1F names are not the 53 ones.
machine.paytable_ID = "PT1234"
machine.game_number = 12
expect_error(function() sas.pack_ans{address = 1, command = 0x53, data = machine} end, "string expected")
roundTrip(sas.pack_cmd, sas.unpack_cmd, {address = 1, command = 0x53, data = {game_number = 1234}})

roundTrip(sas.pack_cmd, sas.unpack_cmd, {address = 1, command = 0x21, data = {seed = 0xABCD}})
roundTrip(sas.pack_ans, sas.unpack_ans, {address = 1, command = 0x21, data = {signature = 0x1234}})

frame = roundTrip(sas.pack_ans, sas.unpack_ans, {address = 1, command = 0x54, data = {sas_version = "602", machine_serial_number = ""}})
assert(frame:byte(3) == 3)
frame = roundTrip(sas.pack_ans, sas.unpack_ans,
                  {address = 1, command = 0x54, data = {sas_version = "602", machine_serial_number = string.rep("S", 40)}})
assert(frame:byte(3) == 43)
f.fails(false, "bad serial write ascii, length",
        sas.pack_ans{address = 1, command = 0x54, data = {sas_version = "602", machine_serial_number = string.rep("S", 41)}})
f.fails(false, "bad serial parameter 'sas_version' write ascii, min length 3<>2",
        sas.pack_ans{address = 1, command = 0x54, data = {sas_version = "60", machine_serial_number = ""}})

roundTrip(sas.pack_ans, sas.unpack_ans, {address = 1, command = 0x55, data = {selected_game_number = 9999}})

-- Enabled games: a list from key 0, the count carried as it is.
local games = {}
for i = 0, 126 do games[i] = {game_number = i + 1} end
frame = sas.pack_ans{address = 1, command = 0x56, data = {number_of_games = 3, enabled_games = games}}
assert(frame:byte(3) == 255, f.hex(frame))
local decoded = sas.unpack_ans(frame)
assert(decoded.data.number_of_games == 3 and decoded.data.enabled_games[126].game_number == 127)
games[127] = {game_number = 1}
f.fails(false, "bad serial pack vector size",
        sas.pack_ans{address = 1, command = 0x56, data = {number_of_games = 128, enabled_games = games}})
frame = sas.pack_ans{address = 1, command = 0x56, data = {number_of_games = 0}}
assert(frame == f.sealed("01 56 01 00"), f.hex(frame))

-- Authentication: what travels follows the action and the status.
local full = {action = 2, addressing_mode = 1, component_index_name = "ROM", method = 4, seed = "\1\2", offset = ""}
local bodies = {[0] = "00", [1] = "01 01 03 52 4F 4D", [2] = "02 01 03 52 4F 4D 04 00 00 00 02 01 02 00"}
for action, body in pairs(bodies) do
    full.action = action
    frame = sas.pack_cmd{address = 1, command = 0x6E, data = full}
    assert(frame == f.sealed(string.format("01 6E %02X ", #f.bytes(body)) .. body), f.hex(frame))
    decoded = sas.unpack_cmd(frame)
    assert(decoded.data.action == action)
    assert((decoded.data.component_index_name ~= nil) == (action ~= 0))
    assert((decoded.data.seed ~= nil) == (action == 2))
end
full.action = 1
full.component_index_name = ""
f.fails(false, "bad serial parameter 'component_index_name' write ascii, min length 1<>0",
        sas.pack_cmd{address = 1, command = 0x6E, data = full})
local answer = {component_list_CRC = 0x1234, name = "ROM", size = "64k", available_methods = 7, method = 2,
                authentication_data = "\xAA\xBB"}
local lengths = {[0] = 3, [1] = 3 + 4 + 4 + 4, [0x40] = 3 + 4 + 3, [0x41] = 3 + 4 + 3, [0x42] = 3}
for status, length in pairs(lengths) do
    answer.status = status
    frame = sas.pack_ans{address = 1, command = 0x6E, data = answer}
    assert(frame:byte(3) == length, status)
    decoded = sas.unpack_ans(frame)
    assert((decoded.data.name ~= nil) == (status == 1))
    assert((decoded.data.authentication_data ~= nil) == (status == 0x40 or status == 0x41))
end
-- Authentication data of 21 bytes is one too many.
f.fails(false, "bad serial read ascii n, length",
        sas.unpack_ans(f.sealed("01 6E 1D 34 12 40 02 00 00 00 15" .. string.rep(" 00", 21))))
