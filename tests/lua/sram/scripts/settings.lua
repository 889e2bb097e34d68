-- The seventeen settings properties: each reads and writes its own place in
-- the settings region and nothing beside it; values are stored as their low
-- bits.
local cases = {
    -- name, offset, byte width (0 = bits), first bit, bits, default
    { "setting1", 211, 2, 0, 16, 0 },
    { "setting2", 213, 2, 0, 16, 0 },
    { "setting3", 215, 2, 0, 16, 0 },
    { "setting4", 31, 2, 0, 16, 500 },
    { "setting5", 322, 1, 0, 8, 0 },
    { "meterUnit", 38, 0, 0, 3, 2 },
    { "setting7", 35, 0, 0, 2, 0 },
    { "setting8", 41, 0, 2, 1, 0 },
    { "setting9", 39, 0, 6, 2, 0 },
    { "setting10", 33, 1, 0, 8, 0 },
    { "setting11", 40, 0, 1, 2, 0 },
    { "setting12", 40, 0, 3, 1, 0 },
    { "setting13", 40, 0, 4, 1, 0 },
    { "setting15", 41, 0, 3, 2, 0 },
    { "screenFlip", 41, 0, 5, 2, 0 },
}

local function bytesAround(offset, width)
    local t = {}
    for o = offset - 1, offset + math.max(width, 1) do
        t[o] = memory_test.peek("settings", o, 1)
    end
    return t
end

-- The first start's defaults, before any place is written.
for _, c in ipairs(cases) do
    local name, default = c[1], c[6]
    assert(sram[name] == default, name .. " default " .. tostring(sram[name]))
end
assert(sram.setting14 == 0)

for _, c in ipairs(cases) do
    local name, offset, width, first, bits = table.unpack(c)
    local limit = 1 << bits
    for _, value in ipairs({ 0, 1, limit - 1, limit, limit + 1, -1, 0x12345 }) do
        -- Fill the neighbourhood with ones, so that a spill shows.
        for o = offset - 1, offset + math.max(width, 1) do
            memory_test.poke("settings", o, 1, 0xFF)
        end
        sram[name] = value
        local expected = value & (limit - 1)
        assert(sram[name] == expected, name .. " = " .. value .. " reads " .. tostring(sram[name]))
        assert(math.type(sram[name]) == "integer")
        local after = bytesAround(offset, width)
        if width == 0 then
            local byte = after[offset]
            local mask = (limit - 1) << first
            assert(byte & ~mask & 0xFF == ~mask & 0xFF, name .. ": other bits of its byte changed")
            assert((byte & mask) >> first == expected, name .. ": stored in the wrong bits")
        else
            local stored = 0
            for k = width - 1, 0, -1 do stored = (stored << 8) | after[offset + k] end
            assert(stored == expected, name .. ": stored " .. stored)
        end
        assert(after[offset - 1] == 0xFF and after[offset + math.max(width, 1)] == 0xFF, name .. ": spilled")
    end
    sram[name] = 2.0
    assert(sram[name] == 2 & (limit - 1))
    expect_error(function() sram[name] = 1.5 end, "number has no integer representation")
    expect_error(function() sram[name] = "x" end, "number expected")
    expect_error(function() sram[name] = nil end, "number expected")
end

-- Setting 14: stored as given, read back times 10000.
sram.setting14 = 5
assert(sram.setting14 == 50000 and memory_test.peek("settings", 173, 2) == 5)
sram.setting14 = 65536 + 7
assert(sram.setting14 == 70000)
sram.setting14 = -1
assert(sram.setting14 == 65535 * 10000)
expect_error(function() sram.setting14 = 0.5 end, "number has no integer representation")
-- The trap: what was read, written back, is multiplied again; a value
-- divided by 10000 is kept.
sram.setting14 = 5
sram.setting14 = sram.setting14 // 10000
assert(sram.setting14 == 50000)
sram.setting14 = sram.setting14
assert(sram.setting14 == (50000 % 65536) * 10000 and memory_test.peek("settings", 173, 2) == 50000)

-- The meter unit's example: 9 stores 1 and leaves bits 3 to 7 of its byte.
memory_test.poke("settings", 38, 1, 0xA8)
sram.meterUnit = 9
assert(sram.meterUnit == 1 and memory_test.peek("settings", 38, 1) == 0xA9)

-- Fast mode: the engine's time factor, -1 while on.
assert(sram.fastMode == false)
sram.fastMode = 1
assert(sram.fastMode == true and memory_test.timeFactor() == -1)
sram.fastMode = false
assert(sram.fastMode == false and memory_test.timeFactor() == 1)
sram.fastMode = "yes"
assert(sram.fastMode == true)
sram.fastMode = nil
assert(sram.fastMode == false and memory_test.timeFactor() == 1)

-- Settings persist in the image like everything else: a committed change
-- leaves the settings checksum right.
sram.setting1 = 4321
assert(memory_test.checksumsMatch())
