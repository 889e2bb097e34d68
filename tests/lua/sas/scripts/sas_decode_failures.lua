-- Every failure of decoding a received frame is false and a text, never a
-- Lua error: a peer's bytes must not stop the script.
local f = require("/sub/sas_frames")
local sas = oxy.sas

local poll08 = f.bytes("01 08 00 00 00 00 00 8D BE")
local cases = {
    {sas.unpack_cmd, "", "short packet, size < 2"},
    {sas.unpack_cmd, "\x01", "general poll, not 0x8#"},
    {sas.unpack_cmd, "\x7f", "general poll, not 0x8#"},
    {sas.unpack_cmd, "\x01\x00", "unknown command = 0x00"},
    {sas.unpack_cmd, "\x01\x30\x00", "unknown command = 0x30"},
    {sas.unpack_ans, "\x01\x30", "unknown command = 0x30"},
    -- A fixed-length poll with bytes to spare: the received size first.
    {sas.unpack_cmd, "\x01\x1a\x00\x00", "pack size = 4 <> 2"},
    {sas.unpack_cmd, poll08 .. "\x00", "pack size = 10 <> 9"},
    {sas.unpack_ans, "\x01\x1a\x00", "pack size = 3 <> 8"},
    {sas.unpack_cmd, "\x01\x2f", "short packet, size < 3"},
    {sas.unpack_ans, "\x01\x2f", "short packet, size < 3"},
    {sas.unpack_cmd, f.sealed("01 2F 04 01 00 05"), "pack size = 8 <> 9"},
    {sas.unpack_cmd, f.sealed("01 2F 02 01 00 05"), "pack size = 8 <> 7"},
    {sas.unpack_ans, "\x01\x1a\x12\x34\x56\x78\x00\x00", "bad crc"},
    -- A game number that is not BCD.
    {sas.unpack_cmd, f.sealed("01 2F 03 0A 00 05"), "bad format"},
    {sas.unpack_ans, f.sealed("01 1A 12 34 5F 78"), "bad format"},
    -- Field errors while an answer reads itself are results too.
    {sas.unpack_ans, f.sealed("01 2F 04 00 01 FE 00"), "bad serial meter not found"},
    {sas.unpack_cmd, f.sealed("01 2F 0D 00 01 00 01 02 03 04 05 06 07 08 09 0A"), "bad serial unpack vector size"},
    {sas.unpack_ans, "", "empty data"},
    {sas.unpack_ans, "\x26", "unknown exception0x26"},
    -- Codes beyond the exception table come from a peer too.
    {sas.unpack_ans, "\x9c", "unknown exception0x9c"},
    {sas.unpack_ans, "\xff", "unknown exception0xff"},
}
for i, c in ipairs(cases) do
    local first, text = c[1](c[2])
    assert(first == false and text == c[3], "case " .. i .. " (" .. f.hex(c[2]) .. "): " .. tostring(text))
end

-- Any one flipped bit of a frame with CRC, outside its command byte, is a bad CRC.
for _, frame in ipairs({poll08, f.sealed("01 1A 12 34 56 78")}) do
    local unpack = frame:byte(2) == 0x08 and sas.unpack_cmd or sas.unpack_ans
    for i, flipped in ipairs(f.bitFlips(frame)) do
        if flipped:sub(2, 2) == frame:sub(2, 2) then
            f.fails(false, "bad crc", unpack(flipped))
        end
    end
end
-- A poll without CRC has no such check: a flipped trailing byte stays unseen.
assert(sas.unpack_cmd("\x02\x1a").address == 2)

-- The one Lua error: a frame that is not a string at all.
expect_error(function() sas.unpack_cmd({}) end, "string expected")
expect_error(function() sas.unpack_ans(nil) end, "string expected")
-- A number is its text.
f.fails(false, "unknown command = 0x30", sas.unpack_cmd(10))
