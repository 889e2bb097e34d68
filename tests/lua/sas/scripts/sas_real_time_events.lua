-- The event answer FF through oxy.sas: decoded into its record's fields;
-- never built from a table, which holds no record.
local f = require("/sub/sas_frames")
local sas = oxy.sas

local decoded = sas.unpack_ans(f.sealed("01 FF 7F 00 00 12 34"))
assert(decoded.type == "response" and decoded.command == 0xFF and decoded.address == 1)
assert(decoded.description == "12-1 Event response to long poll  See Section 12.5")
assert(decoded.data.except_code == 0x7F and decoded.data.game_win == 1234)

decoded = sas.unpack_ans(f.sealed("01 FF 4F 01 05 00 00 00 10"))
assert(decoded.data.country_code == 1 and decoded.data.denomination_code == 5)
assert(decoded.data.number_of_accepted_bills == 10)

local events = {
    {"7C 02 00 00 10 00 01 00 00 00 25", {multiplier = 2, multiplied_win = 1000, tax_status = 1, bonus = 25}},
    {"7E 00 05 12 34 56 78 03 FE", {credits_wagered = 5, total_coin_in_meter = 12345678, wager_type = 3, progressive_group = 254}},
    {"88 02 11", {reel_number = 2, physical_stop = 17}},
    {"8A 00 03 00 12", {game_number = 3, recall_index = 12}},
    {"8B 41", {card = 0x41}},
    {"8C 00 42", {game_number = 42}},
}
for _, e in ipairs(events) do
    decoded = sas.unpack_ans(f.sealed("05 FF " .. e[1]))
    assert(decoded.data.except_code == f.bytes(e[1]):byte(1), e[1])
    for name, value in pairs(e[2]) do assert(decoded.data[name] == value, name) end
end

f.fails(false, "bad serial undef event exception code", sas.unpack_ans(f.sealed("01 FF 51 00")))
f.fails(false, "bad serial read eof, parameter: game_win", sas.unpack_ans(f.sealed("01 FF 7F 00 00")))
f.fails(false, "bad format", sas.unpack_ans(f.sealed("01 FF 7F 00 00 12 3A")))
f.fails(false, "bad crc", sas.unpack_ans(f.bytes("01 FF 7F 00 00 12 34 00 00")))
-- Zero bytes after a sealed frame keep its CRC residue at 0: an event
-- longer than its record is refused by its length.
f.fails(false, "bad serial event 7F: 2 bytes after its data", sas.unpack_ans(f.sealed("01 FF 7F 00 00 12 34") .. "\0\0"))
f.fails(false, "bad serial event 8B: 1 bytes after its data", sas.unpack_ans(f.sealed("01 FF 8B 41 00")))
f.fails(false, "bad serial no event data", sas.pack_ans{address = 1, command = 0xFF, data = {except_code = 0x7F, game_win = 1}})
-- FF has no poll of its own: the host never sends one, so none is packed.
f.fails(false, "command = 0xff has no poll", sas.pack_cmd{address = 1, command = 0xFF})
f.fails(false, "command = 0xff has no poll", sas.pack_cmd{address = 0, command = 0xFF, data = {}})
