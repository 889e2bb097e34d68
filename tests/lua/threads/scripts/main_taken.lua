-- A query a script took ends with the run that took it: failed when the
-- run returned or raised without answering it, kept when it was answered.
local wait_for = require("wait")
-- The job refuses queries once its script has returned.
local function returned(job) return not job:send("late"):busy() end
for _, case in ipairs({
    {does = "answer", gives = {n = 1, "answered"}},
    {does = "return", gives = {n = 0}},
    {does = "raise", gives = {n = 0}},
}) do
    local job = oxy.os.Thread("taker")
    local query = job:send(case.does)
    wait_for(function() return not query:busy() end, case.does .. ": the query settled")
    if case.does ~= "raise" then
        wait_for(function() return returned(job) end, case.does .. ": the script returned")
    end
    local got = table.pack(query:getResult())
    assert(got.n == case.gives.n and got[1] == case.gives[1],
        case.does .. ": " .. got.n .. " results, " .. tostring(got[1]))
end
