-- The ticketing and validation messages through oxy.sas: fixed frames as
-- quoted, the validation data to the end of the frame, the one known
-- redemption layout, the optional ticket texts, and the failure texts.
local f = require("/sub/sas_frames")
local sas = oxy.sas

local function roundTrip(pack, unpack, t, hex)
    local frame = pack(t)
    if hex then assert(frame == f.bytes(hex), f.hex(frame)) end
    local back = unpack(frame)
    assert(back.address == t.address and back.command == t.command)
    for name, value in pairs(t.data) do assert(back.data[name] == value, name) end
    assert(pack{address = t.address, command = t.command, data = back.data} == frame)
    return frame, back
end

roundTrip(sas.pack_ans, sas.unpack_ans,
          {address = 1, command = 0x3D, data = {validation_number = 12345678, ticket_amount = 500}},
          "01 3D 12 34 56 78 00 00 00 05 00 3F F1")
roundTrip(sas.pack_cmd, sas.unpack_cmd,
          {address = 1, command = 0x4C, data = {machine_ID = 0x123456, sequence_number = 1}},
          "01 4C 56 34 12 01 00 00 72 F6")
f.fails(false, "bad serial positive overflow",
        sas.pack_cmd{address = 1, command = 0x4C, data = {machine_ID = 0x1000000, sequence_number = 1}})
local frame = roundTrip(sas.pack_ans, sas.unpack_ans, {address = 1, command = 0x4D, data = {
    validation_type = 0x80, index_number = 3, date = 12162026, time = 102030, validation_number = 1234567890123456,
    amount = 2500, ticket_number = 0x0102, validation_system_ID = 0x99, expiration = 30, pool_ID = 0xA0B0}})
assert(#frame == 35)
roundTrip(sas.pack_ans, sas.unpack_ans, {address = 1, command = 0x57, data = {cashout_type = 1, cashout_amount = 1050}})
frame = roundTrip(sas.pack_cmd, sas.unpack_cmd,
                  {address = 1, command = 0x58, data = {validation_system_ID = 12, validation_number = 9876543210987654}})
assert(frame == f.sealed("01 58 12 98 76 54 32 10 98 76 54"), f.hex(frame))
roundTrip(sas.pack_ans, sas.unpack_ans, {address = 1, command = 0x58, data = {status = 2}})

-- Validation data: every byte left before the CRC, up to 32.
local ticket = {ticket_status = 0, ticket_amount = 2000, parsing_code = 0, validation_data = ""}
frame = roundTrip(sas.pack_ans, sas.unpack_ans, {address = 1, command = 0x70, data = ticket})
assert(frame:byte(3) == 7)
ticket.validation_data = string.rep("\x07", 32)
frame = roundTrip(sas.pack_ans, sas.unpack_ans, {address = 1, command = 0x70, data = ticket})
assert(frame:byte(3) == 39)
ticket.validation_data = string.rep("\x07", 33)
f.fails(false, "bad serial write ascii, length", sas.pack_ans{address = 1, command = 0x70, data = ticket})
f.fails(false, "bad serial read ascii, max length 2",
        sas.unpack_ans(f.sealed("01 70 28 00 00 00 00 20 00 00" .. string.rep(" 07", 33))))

-- Redemption: parsing code 0 only, whichever way the message goes.
local redeem = {transfer_code = 0, transfer_amount = 2000, parsing_code = 0, validation_data = 123456789012345678,
                restricted_expiration = 1012027, pool_ID = 0x0304}
frame = roundTrip(sas.pack_cmd, sas.unpack_cmd, {address = 1, command = 0x71, data = redeem})
assert(frame == f.sealed("01 71 16 00 00 00 00 20 00 00 12 34 56 78 90 12 34 56 78 01 01 20 27 04 03"), f.hex(frame))
local redeemed = {machine_status = 0x20, transfer_amount = 2000, parsing_code = 0, validation_data = 1}
assert(roundTrip(sas.pack_ans, sas.unpack_ans, {address = 1, command = 0x71, data = redeemed}):byte(3) == 16)
redeem.parsing_code = 1
f.fails(false, "bad serial pool 71", sas.pack_cmd{address = 1, command = 0x71, data = redeem})
redeemed.parsing_code = 1
f.fails(false, "bad serial response 71", sas.pack_ans{address = 1, command = 0x71, data = redeemed})
f.fails(false, "bad serial response 71",
        sas.unpack_ans(f.sealed("01 71 10 20 00 00 00 20 00 01 00 00 00 00 00 00 00 00 01")))

-- Extended validation status, a poll the host may send to every machine.
frame = roundTrip(sas.pack_cmd, sas.unpack_cmd, {address = 0, command = 0x7B, data = {
    control_mask = 3, status_bit_control_states = 1, cashable_ticket_and_receipt_expiration = 30,
    restricted_ticket_default_expiration = 9999}})
assert(frame:byte(3) == 8)
assert(sas.unpack_cmd(frame).description == "15-3 Extended validation status  See Section 15.2")
assert(roundTrip(sas.pack_ans, sas.unpack_ans, {address = 1, command = 0x7B, data = {
    asset_number = 1234, status_bits = 0x8001, cashable_ticket_and_receipt_expiration = 7,
    restricted_ticket_default_expiration = 0}}):byte(3) == 10)

-- Extended ticket data: five texts at most.
local texts = {}
for i = 0, 4 do texts[i] = {key = i, value = string.rep("L", 40)} end
frame = sas.pack_cmd{address = 1, command = 0x7C, data = {data_element = texts}}
assert(sas.unpack_cmd(frame).data.data_element[4].value == string.rep("L", 40))
texts[5] = {key = 5, value = ""}
f.fails(false, "bad serial pack vector size", sas.pack_cmd{address = 1, command = 0x7C, data = {data_element = texts}})
roundTrip(sas.pack_ans, sas.unpack_ans, {address = 1, command = 0x7C, data = {ticket_data_status_flag = 1}})

-- Ticket data: each text optional, an empty poll allowed.
frame = sas.pack_cmd{address = 1, command = 0x7D, data = {}}
assert(frame == f.bytes("01 7D 00 60 1A"), f.hex(frame))
-- Nothing held: the decoded table has no data at all, and packs back to
-- the same frame.
local empty = sas.unpack_cmd(frame)
assert(empty.data == nil)
assert(sas.pack_cmd(empty) == frame)
roundTrip(sas.pack_cmd, sas.unpack_cmd, {address = 1, command = 0x7D, data = {
    host_ID = 0x0201, location_data = "Casino", address_1_data = "", address_2_data = string.rep("A", 40)}})
frame = sas.pack_cmd{address = 1, command = 0x7D, data = {location_data = "\0"}}
assert(frame == f.sealed("01 7D 02 01 00"), f.hex(frame))
local misread = sas.unpack_cmd(frame).data
assert(misread.host_ID == 1 and misread.location_data == nil)
f.fails(false, "bad serial write ascii, length",
        sas.pack_cmd{address = 1, command = 0x7D, data = {host_ID = 1, location_data = string.rep("x", 41)}})
roundTrip(sas.pack_ans, sas.unpack_ans, {address = 1, command = 0x7D, data = {ticket_data_status_flag = 0}})
