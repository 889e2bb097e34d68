-- The AFT messages through oxy.sas: optional fields are keys a table holds
-- or not, the lock timeout goes with its flag, the answer's own key names,
-- and the limits of texts and lists as failure texts.
local f = require("/sub/sas_frames")
local sas = oxy.sas

-- The short transfer request: only its leading fields, the rest absent.
local frame = sas.pack_cmd{address = 1, command = 0x72, data = {transfer_code = 0xFF, transaction_index = 0}}
assert(frame == f.bytes("01 72 02 FF 00 0F 22"), f.hex(frame))
local decoded = sas.unpack_cmd(frame)
assert(decoded.description == "8-8 AFT transfer funds  See Section 8.3", decoded.description)
assert(decoded.data.transfer_code == 0xFF and decoded.data.transaction_index == 0)
assert(decoded.data.transfer_type == nil and decoded.data.receipt_data == nil and decoded.data.lock_timeout == nil)

-- Every field of a request, packed, decoded and packed again from what came back.
local request = {
    transfer_code = 0, transaction_index = 1, transfer_type = 0x80, cashable_amount = 12345, restricted_amount = 0,
    nonrestricted_amount = 9999999999, transfer_flags = 0x13, asset_number = 0x01020304,
    registration_key = string.rep("\x5A", 20), transaction_id = "ID-7", expiration = 12312026, pool_id = 0x0102,
    receipt_data = "thank you", lock_timeout = 300,
}
frame = sas.pack_cmd{address = 1, command = 0x72, data = request}
assert(f.crc(frame) == 0 and frame:byte(3) == #frame - 5)
assert(frame:sub(-4, -3) == "\x03\x00", f.hex(frame))  -- the lock timeout, last
decoded = sas.unpack_cmd(frame)
for name, value in pairs(request) do assert(decoded.data[name] == value, name) end
assert(sas.pack_cmd{address = 1, command = 0x72, data = decoded.data} == frame)
local locked = frame

-- Without the flag the timeout stays out, whatever the table holds.
request.transfer_flags = 0x03
frame = sas.pack_cmd{address = 1, command = 0x72, data = request}
assert(#frame == #locked - 2 and frame:byte(3) == locked:byte(3) - 2, f.hex(frame))
assert(sas.unpack_cmd(frame).data.lock_timeout == nil)

-- A key the table holds is written even when it is 0 or empty; one it lacks is not.
frame = sas.pack_cmd{address = 1, command = 0x72, data = {transfer_code = 1, transaction_index = 0, transfer_type = 0}}
assert(frame == f.sealed("01 72 03 01 00 00"), f.hex(frame))

-- The answer spells its keys its own way.
local answer = {transaction_buffer_position = 1, transfer_status = 0, receipt_status = 0, transfer_type = 0,
                cashable_amount = 100, restricted_amount = 0, nonrestricted_amount = 0, transfer_flags = 0,
                asset_number = 7, transaction_ID = "ID-7", transaction_date = 12162026, transaction_time = 235959,
                expiration = 0, pool_ID = 3, cumulative_cashable_amount_meter = 0,
                cumulative_restricted_amount_meter = 1234567}
frame = sas.pack_ans{address = 1, command = 0x72, data = answer}
assert(frame:sub(-8, -3) == f.bytes("00 04 01 23 45 67"), f.hex(frame))
decoded = sas.unpack_ans(frame)
assert(decoded.type == "response")
for name, value in pairs(answer) do assert(decoded.data[name] == value, name) end
assert(decoded.data.transaction_id == nil and decoded.data.pool_id == nil)
assert(decoded.data.cumulative_nonrestricted_amount_meter == nil)
local short = sas.pack_ans{address = 1, command = 0x72, data = {transaction_buffer_position = 5, transfer_status = 0x40}}
assert(short == f.sealed("01 72 02 05 40"), f.hex(short))

-- Registration and lock.
frame = sas.pack_cmd{address = 1, command = 0x73, data = {reg_code = 0xFF}}
assert(frame == f.bytes("01 73 01 FF A7 65"), f.hex(frame))
assert(sas.unpack_cmd(frame).data.reg_key == nil)
local registration = {reg_status = 1, asset_number = 0x11223344, reg_key = string.rep("k", 20), pos_id = 9}
frame = sas.pack_ans{address = 1, command = 0x73, data = registration}
assert(frame:byte(3) == 29)
for name, value in pairs(registration) do assert(sas.unpack_ans(frame).data[name] == value, name) end
frame = sas.pack_cmd{address = 1, command = 0x74, data = {lock_code = 0xFF, transfer_condition = 0, lock_timeout = 0}}
assert(frame == f.bytes("01 74 FF 00 00 00 1A F9"), f.hex(frame))
local lock = {asset_number = 1, lock_status = 0, available_transfers = 3, host_cashout_status = 2, aft_status = 0x80,
              max_buffer_index = 127, current_cashable_amount = 500, current_restricted_amount = 0,
              current_nonrestricted_amount = 0, gaming_machine_transfer_limit = 100000, restricted_expiration = 0,
              restricted_pool_id = 0}
frame = sas.pack_ans{address = 1, command = 0x74, data = lock}
assert(frame:byte(3) == 35)
for name, value in pairs(lock) do assert(sas.unpack_ans(frame).data[name] == value, name) end

-- Receipt and ticket texts: lists of records from key 0.
local lines = {}
for i = 0, 10 do lines[i] = {key = i, value = "line " .. i} end
frame = sas.pack_cmd{address = 1, command = 0x75, data = {data_element = lines}}
decoded = sas.unpack_cmd(frame)
for i = 0, 10 do assert(decoded.data.data_element[i].key == i and decoded.data.data_element[i].value == "line " .. i) end
assert(decoded.data.data_element[11] == nil and decoded.broadcast == nil)
lines[11] = {key = 11, value = ""}
f.fails(false, "bad serial pack vector size", sas.pack_cmd{address = 1, command = 0x75, data = {data_element = lines}})
local twelve = "01 75 18" .. string.rep(" 10 00", 12)
f.fails(false, "bad serial unpack vector size", sas.unpack_cmd(f.sealed(twelve)))
f.fails(false, "bad serial write ascii, length",
        sas.pack_cmd{address = 1, command = 0x75, data = {data_element = {[0] = {key = 1, value = string.rep("x", 23)}}}})
frame = sas.pack_cmd{address = 1, command = 0x76, data = {clear_all = 1}}
assert(frame == f.sealed("01 76 01 01"), f.hex(frame))
frame = sas.pack_ans{address = 1, command = 0x76, data = {data_element = {[0] = {key = 0}, {key = 2}}}}
assert(frame == f.sealed("01 76 02 00 02"), f.hex(frame))
assert(sas.unpack_ans(frame).data.data_element[1].key == 2)

-- Texts outside their bounds.
f.fails(false, "bad serial parameter 'transaction_id' write ascii, min length 1<>0",
        sas.pack_cmd{address = 1, command = 0x72, data = {transfer_code = 0, transaction_index = 0, transfer_type = 0,
                     cashable_amount = 0, restricted_amount = 0, nonrestricted_amount = 0, transfer_flags = 0,
                     asset_number = 0, registration_key = string.rep("k", 20), transaction_id = ""}})
f.fails(false, "bad serial parameter 'registration_key' write ascii, min length 20<>3",
        sas.pack_cmd{address = 1, command = 0x72, data = {transfer_code = 0, transaction_index = 0, transfer_type = 0,
                     cashable_amount = 0, restricted_amount = 0, nonrestricted_amount = 0, transfer_flags = 0,
                     asset_number = 0, registration_key = "key"}})
f.fails(false, "bad serial positive overflow",
        sas.pack_cmd{address = 1, command = 0x72, data = {transfer_code = 0, transaction_index = 256}})
expect_error(function() sas.pack_ans{address = 1, command = 0x73, data = {reg_status = 0, asset_number = 0, pos_id = 0}} end,
             "string expected")
