-- A query answers from memory. The save its committing hold makes when one
-- is due (here a change staged before it) and the disk refuses is the
-- memory's own error, named in its state and logged, never the script's Lua
-- error; the next save that works ends it.
local F = sram.CreditFrom
memory_test.useImageFile()
assert(sram.incCredit(50, F.key) == true)

local queries = {
    getErrorState = function() return sram.getErrorState() end,
    logEvents = function() return #sram.logEvents() > 0 end,
    logErrors = function() return sram.logErrors() end,
    clearErrorState = function() sram.clearErrorState() end,
    statAdmin = function() return sram.statAdmin().hand_in.v == 50 end,
    statOwner = function() return sram.statOwner() end,
    getMeters = function() return sram.getMeters().eeprom_in end,
    getTouchCalib = function() return sram.getTouchCalib().x_min == 0 end,
}
local round = 0
for name, query in pairs(queries) do
    round = round + 1
    memory_test.repairImageFile()
    memory_test.stage("settings", 233, 1, 64 + round)
    assert(sram.getErrorState() == false, name .. ": a save that works leaves no error")
    memory_test.breakImageFile()
    memory_test.stage("settings", 233, 1, 90)
    local ok, answer = pcall(query)
    assert(ok, name .. " raised the save's error: " .. tostring(answer))
    assert(answer ~= false, name .. " did not answer from memory")
    local code, text = memory_test.memoryError()
    assert(code == 1 and text:find("No such file or directory", 1, true), name .. ": " .. code .. " " .. text)
    local reported, reportedName = sram.getErrorState()
    assert(reported == 1 and reportedName == "Internal error", name)
    assert(sram.getIdentity() == string.char(64 + round), name .. ": the refused change stayed")
    assert(sram.getCredit() == 50)
end

-- getErrorState shows the refusal that its own hold met.
memory_test.repairImageFile()
memory_test.stage("settings", 233, 1, 65)
assert(sram.getErrorState() == false)
memory_test.breakImageFile()
memory_test.stage("settings", 233, 1, 90)
assert(sram.getErrorState() == 1)

-- Once the disk takes the image again, booking goes on and the error ends.
memory_test.repairImageFile()
assert(sram.incCredit(25, F.key) == true and sram.getCredit() == 75)
assert(sram.getErrorState() == false)
