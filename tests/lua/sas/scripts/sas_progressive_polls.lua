-- The progressive long polls through oxy.sas: the frames of 80 and 83-87,
-- the level lists of 86 and 87 with their limits, 87's count.
local f = require("/sub/sas_frames")
local trip = require("/sub/sas_round_trip")
local sas = oxy.sas

local frame, decoded = trip.check(false, {address = 1, command = 0x80, data = {group = 12, level = 3, amount = 123456}})
assert(frame == f.sealed("01 80 0C 03 00 00 12 34 56"), f.hex(frame))
assert(decoded.description == "10-1 Receive progressive amount  N/A", decoded.description)
assert(decoded.type == "long_poll" and decoded.broadcast == nil)
-- The 80 poll may be sent to all machines, yet its class takes no broadcast.
assert(sas.unpack_cmd(sas.pack_cmd{address = 0, command = 0x80, data = {group = 1, level = 1, amount = 1}}).broadcast == nil)

frame = trip.check(true, {address = 2, command = 0x83, data = {game_number = 42, cumulative_progressive_wins = 98765432}})
assert(frame == f.sealed("02 83 00 42 98 76 54 32"), f.hex(frame))
assert(sas.pack_cmd{address = 1, command = 0x84} == "\x01\x84")
assert(sas.unpack_cmd("\x01\x84").description == "10-2 Send progressive win amount")
frame = trip.check(true, {address = 1, command = 0x85, data = {group = 255, level = 32, amount = 9999999999}})
assert(frame == f.sealed("01 85 FF 20 99 99 99 99 99"), f.hex(frame))

-- 86: no count on the wire; the records run to the end.
frame = trip.check(false, {address = 1, command = 0x86, data = {group = 7}})
assert(frame == f.sealed("01 86 01 07"), f.hex(frame))
frame = trip.check(false, {address = 1, command = 0x86,
                           data = {group = 7, data_element = {[0] = {key = 1, value = 100}, {key = 2, value = 2500}}}})
assert(frame == f.sealed("01 86 0D 07 01 00 00 00 01 00 02 00 00 00 25 00"), f.hex(frame))
assert(sas.unpack_cmd(frame).description == "10-1 Receive multiple progressive levels  N/A")

local function levels(n)
    local list = {}
    for i = 0, n - 1 do list[i] = {key = i, value = 1000 * i + 1} end
    return list
end
frame = sas.pack_cmd{address = 1, command = 0x86, data = {group = 1, data_element = levels(11)}}
assert(frame:byte(3) == 67 and #frame == 72)
f.fails(false, "bad serial pack vector size", sas.pack_cmd{address = 1, command = 0x86, data = {group = 1, data_element = levels(12)}})

-- 87: the count is the number of records written, whatever the table says
-- under it, and it comes back inside the list's table.
local wins = {[0] = {key = 1, value = 100}, {key = 2, value = 2500}}
for _, count in ipairs({2, 5, 0}) do
    wins.count = count
    frame = sas.pack_ans{address = 1, command = 0x87, data = {group = 3, data_element = wins}}
    assert(frame == f.sealed("01 87 0E 03 02 01 00 00 00 01 00 02 00 00 00 25 00"), f.hex(frame))
end
wins.count = nil
frame, decoded = trip.check(true, {address = 1, command = 0x87, data = {group = 3, data_element = wins}})
assert(decoded.data.data_element.count == 2 and decoded.data.data_element[2] == nil)
frame = sas.pack_ans{address = 1, command = 0x87, data = {group = 3}}
assert(frame == f.sealed("01 87 02 03 00"), f.hex(frame))
assert(sas.unpack_ans(frame).data.data_element.count == 0)
f.fails(false, "bad serial pack vector size", sas.pack_ans{address = 1, command = 0x87, data = {group = 1, data_element = levels(12)}})
f.fails(false, "bad serial unpack map size 1", sas.unpack_ans(f.sealed("01 87 0E 03 03 01 00 00 00 01 00 02 00 00 00 25 00")))
f.fails(false, "bad serial positive overflow", sas.pack_ans{address = 1, command = 0x87, data = {group = 256}})
f.fails(false, "bad serial argument key is not number",
        sas.pack_ans{address = 1, command = 0x87, data = {group = 1, data_element = {[0] = {value = 1}}}})
f.fails(false, "bad serial argument amount is not number", sas.pack_ans{address = 1, command = 0x84, data = {group = 1, level = 1}})

-- Random values inside each field's limits.
local function randomLevels()
    local list = {}
    for i = 0, math.random(0, 11) - 1 do list[i] = {key = trip.u8(), value = trip.bcd(5)} end
    return list
end
local function groupLevelAmount() return {group = trip.u8(), level = trip.u8(), amount = trip.bcd(5)} end
trip.random(false, 0x80, groupLevelAmount)
trip.random(true, 0x84, groupLevelAmount)
trip.random(true, 0x85, groupLevelAmount)
trip.random(false, 0x83, function() return {game_number = trip.bcd(2)} end)
trip.random(true, 0x83, function() return {game_number = trip.bcd(2), cumulative_progressive_wins = trip.bcd(4)} end)
trip.random(false, 0x86, function() return {group = trip.u8(), data_element = randomLevels()} end)
trip.random(true, 0x87, function() return {group = trip.u8(), data_element = randomLevels()} end)
