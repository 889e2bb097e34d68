-- The bill, coin and hopper polls through oxy.sas.
local f = require("/sub/sas_frames")
local sas = oxy.sas

-- Every single-meter code: a read poll of two bytes, an answer of one BCD 4
-- field under the same name whatever the meter.
local codes = {}
for code = 0x31, 0x47 do if code ~= 0x3D then codes[#codes + 1] = code end end
codes[#codes + 1] = 0x49
codes[#codes + 1] = 0x4A
for _, code in ipairs(codes) do
    assert(sas.pack_cmd{address = 1, command = code} == string.char(1, code))
    local frame = sas.pack_ans{address = 1, command = code, data = {meter_bill_1 = 87654321}}
    assert(frame == f.sealed(string.format("01 %02X 87 65 43 21", code)), f.hex(frame))
    local decoded = sas.unpack_ans(frame)
    assert(decoded.command == code and decoded.data.meter_bill_1 == 87654321, code)
end
assert(sas.pack_ans{address = 1, command = 0x31, data = {meter_bill_1 = 1234}} == f.bytes("01 31 00 00 12 34 38 0A"))
assert(sas.pack_ans{address = 1, command = 0x31, data = {meter_bill_1 = 123456789}} == f.sealed("01 31 23 45 67 89"))
assert(sas.unpack_cmd("\x01\x36").description == "7-1 Send $50.00 bills in meter.")
assert(sas.unpack_cmd("\x01\x3e").description == "7-1 Send $2,500.00 bills in meter.")
f.fails(false, "bad serial argument meter_bill_1 is not number", sas.pack_ans{address = 1, command = 0x31, data = {}})

-- 48: the last accepted bill.
local frame = sas.pack_ans{address = 1, command = 0x48, data = {country_code = 1, denomination_code = 5, bill_meter = 12}}
assert(frame == f.bytes("01 48 01 05 00 00 00 12 B9 89"), f.hex(frame))
local decoded = sas.unpack_ans(frame)
assert(decoded.data.country_code == 1 and decoded.data.denomination_code == 5 and decoded.data.bill_meter == 12)
assert(decoded.description == "7-15 Send last accepted bill information")

-- 4F: the level only when the table holds it, and read only when its bytes are there.
frame = sas.pack_ans{address = 1, command = 0x4F, data = {status = 0, full = 50}}
assert(frame == f.bytes("01 4F 02 00 32 23 08"), f.hex(frame))
decoded = sas.unpack_ans(frame)
assert(decoded.data.full == 50 and decoded.data.status == 0 and decoded.data.Level == nil)
frame = sas.pack_ans{address = 1, command = 0x4F, data = {status = 0, full = 50, Level = 1500}}
assert(frame == f.bytes("01 4F 06 00 32 00 00 15 00 03 E8"), f.hex(frame))
assert(sas.unpack_ans(frame).data.Level == 1500)
frame = sas.pack_ans{address = 1, command = 0x4F, data = {status = 0, full = 50, Level = 0}}
assert(frame == f.sealed("01 4F 06 00 32 00 00 00 00"), f.hex(frame))
assert(sas.unpack_ans(frame).data.Level == 0)
f.fails(false, "bad serial positive overflow", sas.pack_ans{address = 1, command = 0x4F, data = {status = 0, full = 256}})
f.fails(false, "bad serial argument Level is not number", sas.pack_ans{address = 1, command = 0x4F, data = {status = 0, full = 1, Level = "x"}})
f.fails(false, "bad serial read eof, parameter: Level", sas.unpack_ans(f.sealed("01 4F 03 00 32 00")))
f.fails(false, "pack size = 7 <> 8", sas.unpack_ans(f.sealed("01 4F 03 00 32")))

-- 50: the validation meters of one type.
frame = sas.pack_cmd{address = 1, command = 0x50, data = {validation_type = 0}}
assert(frame == f.bytes("01 50 00 2B 89"), f.hex(frame))
assert(sas.unpack_cmd(frame).data.validation_type == 0)
frame = sas.pack_ans{address = 1, command = 0x50, data = {validation_type = 0, total_validations = 3, cumulative_amount = 1250}}
assert(frame == f.sealed("01 50 00 00 00 00 03 00 00 00 12 50"), f.hex(frame))
decoded = sas.unpack_ans(frame)
assert(decoded.data.total_validations == 3 and decoded.data.cumulative_amount == 1250)
f.fails(false, "bad serial positive overflow", sas.pack_cmd{address = 1, command = 0x50, data = {validation_type = 256}})
