-- The event ring and the error log as scripts list them: oldest first,
-- numbered in the order of writing, with Unix times; and the names of the
-- event kinds.
local BASE = 1175006288

local function checkEntry(e, n, kind, value)
    assert(e.n == n, "entry number " .. tostring(e.n) .. ", expected " .. n)
    assert(e.i == kind, "entry " .. n .. " kind " .. tostring(e.i))
    assert(e.v == value, "entry " .. n .. " value " .. tostring(e.v))
    assert(math.type(e.d) == "integer" and e.d >= BASE and math.abs(e.d - os.time()) < 600, "entry time")
end

-- A first start leaves its own events:
-- power-up with the door closed (24), then the new epoch (23, build 138). Each list is a fresh table.
local first = sram.logEvents()
assert(#first == 2 and first ~= sram.logEvents())
checkEntry(first[1], 1, 24, 1)
checkEntry(first[2], 2, 23, 138)

-- Values are unsigned 32-bit; kinds that never merge each take an entry.
memory_test.logEvent(2, 0xFFFFFFFF)
memory_test.logEvent(1, 3)
memory_test.logEvent(2, 7)
local five = sram.logEvents()
assert(#five == 5)
checkEntry(five[3], 3, 2, 4294967295)
checkEntry(five[4], 4, 1, 3)
checkEntry(five[5], 5, 2, 7)

-- Past the ring's 200 entries: 205 written give the last 200, numbered 6 to
-- 205, the first of them from ring position 5.
for i = 6, 205 do
    memory_test.logEvent(i % 2 == 0 and 2 or 1, i)
end
local full = sram.logEvents()
assert(#full == 200)
for k, e in ipairs(full) do
    local n = k + 5
    checkEntry(e, n, n % 2 == 0 and 2 or 1, n)
end

-- The error log: values signed, 30 entries; 31 written give numbers 2 to 31.
assert(#sram.logErrors() == 0)
-- An error state is logged when it becomes active; clearing the active set
-- lets the same code be logged again.
local function logError(code, value)
    memory_test.setErrorState(code, value)
    sram.clearErrorState()
end
logError(27, -5)
logError(28, 2147483647)
local two = sram.logErrors()
assert(#two == 2)
checkEntry(two[1], 1, 27, -5)
checkEntry(two[2], 2, 28, 2147483647)
for i = 3, 31 do
    logError(i, -i)
end
local errors = sram.logErrors()
assert(#errors == 30)
checkEntry(errors[1], 2, 28, 2147483647)
for k = 2, 30 do
    checkEntry(errors[k], k + 1, k + 1, -(k + 1))
end

-- Event-kind names: a text for each kind the memory logs, distinct; nil for
-- a kind of 0 to 66 without one; the empty string outside that range.
local logged = { 1, 2, 4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24,
                 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 46, 47, 64, 65 }
local seen = {}
for _, kind in ipairs(logged) do
    local name = sram.logEventName(kind)
    assert(type(name) == "string" and #name > 0, "no name for kind " .. kind)
    assert(not seen[name], "kind " .. kind .. " shares its name " .. name)
    seen[name] = true
end
assert(sram.logEventName(0) == nil)
assert(sram.logEventName(3) == nil)
for _, kind in ipairs({ 67, 255, 256, -1, math.maxinteger }) do
    assert(sram.logEventName(kind) == "", "kind " .. kind)
end
-- The kind is taken as a 32-bit integer.
assert(sram.logEventName(4294967296 + 2) == sram.logEventName(2))
assert(sram.logEventName(2.0) == sram.logEventName(2))
expect_error(function() sram.logEventName(1.5) end, "number has no integer representation")
expect_error(function() sram.logEventName() end, "number expected")
expect_error(function() sram.logEventName("x") end, "number expected")
