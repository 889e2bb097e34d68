-- The identity text: read back as stored, no value while empty; a change
-- drops the kiosk keys and the open kiosk transfer and is logged; a text
-- over 18 bytes is refused and the stored one kept.
assert(select("#", sram.getIdentity()) == 0)

local function events() return #sram.logEvents() end
local function kioskState()
    memory_test.poke("settings", 17, 2, 0x1111)
    memory_test.poke("settings", 23, 2, 0x2222)
    memory_test.poke("credit", 88, 1, 5)
    memory_test.poke("credit", 89, 4, 77)
    memory_test.poke("credit", 105, 4, 99)
end
local function kioskCleared()
    return memory_test.peek("settings", 17, 2) == 0 and memory_test.peek("settings", 23, 2) == 0
        and memory_test.peek("credit", 88, 1) == 0 and memory_test.peek("credit", 89, 4) == 0
        and memory_test.peek("credit", 105, 4) == 0
end

-- A new text of up to 18 bytes: stored, kiosk state dropped, event 65.
kioskState()
local before = events()
assert(sram.setIdentity("CASINO-7") == nil)
assert(sram.getIdentity() == "CASINO-7")
assert(kioskCleared())
local log = sram.logEvents()
assert(#log == before + 1 and log[#log].i == 65 and log[#log].v == 1)

-- The same text again changes nothing and logs nothing.
kioskState()
before = events()
sram.setIdentity("CASINO-7")
assert(events() == before and not kioskCleared())

-- Exactly 18 bytes fill the field without a terminator.
sram.setIdentity("ABCDEFGHIJKLMNOPQR")
assert(sram.getIdentity() == "ABCDEFGHIJKLMNOPQR")
assert(memory_test.peek("settings", 251, 2) == 100)   -- the next setting is untouched

-- 19 bytes and more are refused; the stored text and the kiosk state stay.
kioskState()
before = events()
for _, text in ipairs({ "ABCDEFGHIJKLMNOPQRS", string.rep("x", 300) }) do
    expect_error(function() sram.setIdentity(text) end, "identity text over 18 bytes")
end
assert(sram.getIdentity() == "ABCDEFGHIJKLMNOPQR")
assert(events() == before and not kioskCleared())

-- Numbers are taken in their text form; other values are argument errors.
sram.setIdentity(12345)
assert(sram.getIdentity() == "12345")
for _, bad in ipairs({ {}, true }) do
    expect_error(function() sram.setIdentity(bad) end, "string expected")
end
expect_error(function() sram.setIdentity() end, "string expected")
assert(sram.getIdentity() == "12345")

-- A text is read up to its first zero byte; the empty text empties the field.
sram.setIdentity("AB\0CD")
assert(sram.getIdentity() == "AB")
sram.setIdentity("")
assert(select("#", sram.getIdentity()) == 0)
