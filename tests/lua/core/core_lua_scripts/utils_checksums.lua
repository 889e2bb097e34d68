-- The checksums against the check values of the CRC catalogue ("123456789").
local u = oxy.utils
local cases = {
    -- function, data, initial value (nil: absent), result
    {u.crc16_CCITTFALSE, "123456789", 0xFFFF, 0x29B1},   -- CRC-16/CCITT-FALSE
    {u.crc16_CCITTFALSE, "123456789", nil, 0x31C3},      -- CRC-16/XMODEM: initial 0
    {u.crc16_CCITTFALSE, "123456789", 0x1D0F, 0xE5CC},   -- CRC-16/AUG-CCITT
    {u.crc16_CCITTFALSE, "", 0xFFFF, 0xFFFF},
    {u.crc16_CCITTFALSE, "", nil, 0},
    {u.crc16_CCITTFALSE, "123456789", 0x1FFFF, 0x29B1}, -- only the low 16 bits count
    {u.crc8, "123456789", nil, 0xF4},                    -- CRC-8
    {u.crc8, "", nil, 0},
    {u.crc8, "\0", nil, 0},
    {u.crc8, "123456789", 0x100, 0xF4},                 -- only the low 8 bits count
    {u.murmurHash3, "", nil, 0},
    {u.murmurHash3, "", 1, 0x514E28B7},
    {u.murmurHash3, "\0\0\0\0", nil, 0x2362F9DE},
    {u.murmurHash3, "Hello, world!", 1234, 0xFAF6CDB3},
    {u.murmurHash3, "The quick brown fox jumps over the lazy dog", nil, 0x2E4FF723},
}
for i, case in ipairs(cases) do
    local fn, data, initial, expected = case[1], case[2], case[3], case[4]
    local result
    if initial == nil then result = fn(data) else result = fn(data, initial) end
    assert(math.type(result) == "integer", "case " .. i)
    assert(result == expected, string.format("case %d: got 0x%X, expected 0x%X", i, result, expected))
end

-- Results are unsigned.
assert(u.murmurHash3("a") >= 0 and u.murmurHash3("a") <= 0xFFFFFFFF)

for _, fn in ipairs({u.crc8, u.crc16_CCITTFALSE, u.murmurHash3}) do
    expect_error(function() fn("x", 1.5) end, "number has no integer representation")
    expect_error(function() fn(nil) end, "bad argument #1")
end
