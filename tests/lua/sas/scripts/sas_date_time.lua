-- Date and time through oxy.sas: 7E asked and answered, 7F given, also to
-- every machine at once.
local f = require("/sub/sas_frames")
local sas = oxy.sas

assert(sas.pack_cmd{address = 1, command = 0x7E} == "\x01\x7e")
local frame = sas.pack_ans{address = 1, command = 0x7E, data = {date = 3122024, time = 140509}}
assert(frame == f.sealed("01 7E 03 12 20 24 14 05 09"), f.hex(frame))
local decoded = sas.unpack_ans(frame)
assert(decoded.data.date == 3122024 and decoded.data.time == 140509)
assert(decoded.description == "7-21 Send current date and time")
-- Eight date digits and six time digits are all a frame carries: more are refused.
f.fails(false, "bad serial parameter 'date' write BCD, 123456789 has more than 8 digits",
        sas.pack_ans{address = 1, command = 0x7E, data = {date = 123456789, time = 235959}})
f.fails(false, "bad serial parameter 'time' write BCD, 1235959 has more than 6 digits",
        sas.pack_ans{address = 1, command = 0x7E, data = {date = 12312023, time = 1235959}})

frame = sas.pack_cmd{address = 1, command = 0x7F, data = {date = 12312023, time = 235959}}
assert(frame == f.sealed("01 7F 12 31 20 23 23 59 59"), f.hex(frame))
decoded = sas.unpack_cmd(frame)
assert(decoded.data.date == 12312023 and decoded.data.time == 235959 and decoded.broadcast == nil)
assert(decoded.description == "7-21 Receive date and time  N/A")
decoded = sas.unpack_cmd(sas.pack_cmd{address = 0, command = 0x7F, data = {date = 1012024, time = 0}})
assert(decoded.broadcast == true and decoded.address == 0 and decoded.data.date == 1012024)

f.fails(false, "bad serial argument time is not number", sas.pack_cmd{address = 1, command = 0x7F, data = {date = 1}})
f.fails(false, "bad format", sas.unpack_cmd(f.sealed("01 7F 12 31 20 23 23 59 5F")))
f.fails(false, "pack size = 10 <> 11", sas.unpack_cmd(f.sealed("01 7F 12 31 20 23 23 59")))
