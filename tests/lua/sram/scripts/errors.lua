-- The error a script is told about: the memory's own error first, then the
-- error state that has been active longest; clearing the active states.
assert(select("#", sram.getErrorState()) == 1 and sram.getErrorState() == false)

-- Active states in the order they became active; each reported with its name.
memory_test.setErrorState(28, 5)
memory_test.setErrorState(27, 9)
local code, name = sram.getErrorState()
assert(code == 28 and name == "KioskSendOutFailure")

-- A code above 36 has no name.
sram.clearErrorState()
memory_test.setErrorState(40, 1)
assert(select("#", sram.getErrorState()) == 1 and sram.getErrorState() == 40)

-- The memory error status comes before any active state.
memory_test.setErrorState(35, 1)
memory_test.setMemoryError(33)
code, name = sram.getErrorState()
assert(code == 33 and name == "eeprom crc")
memory_test.setMemoryError(0)
assert(sram.getErrorState() == 40)

-- Clearing empties the active set, not the error log.
local logged = #sram.logErrors()
sram.clearErrorState("ignored", 1)
assert(sram.getErrorState() == false)
assert(#sram.logErrors() == logged)

-- Names of the table, codes 0 to 36.
local names = {
    [0] = "none", [1] = "Internal error", [3] = "Door open", [6] = "X-Board", [26] = "Bill:Failure",
    [29] = "File corrupted - please reinstall the application.", [30] = "Board door open",
    [32] = "SAS 1: disconnected", [34] = "SAS 2: disconnected", [35] = "VLT transfer error",
    [36] = "VLT transfer int. error",
}
for c, text in pairs(names) do
    memory_test.setMemoryError(c == 0 and 0 or c)
    if c ~= 0 then
        local got, gotName = sram.getErrorState()
        assert(got == c and gotName == text, "code " .. c .. ": " .. tostring(gotName))
    end
end
memory_test.setMemoryError(0)
