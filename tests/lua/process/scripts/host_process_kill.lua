-- A kill the script asks for ends the process group, however early it
-- comes: the interrupt first (the status 2), then, for a group the interrupt
-- did not end (one that reached a shell while it started its command, or a
-- command that ignores it), SIGKILL a moment later (the status 9). Many
-- children killed at once, on an idle machine and on one kept busy.
-- The command, and a folder.
local cases = {
    {"sleep 30", "."},
    {"sleep 30"},
    {"sleep 30; exit 7"},
    {"exec sleep 30"},
    {"sleep 30 & sleep 30; wait"},
    {"trap '' INT; sleep 30"},
}

local function killEachAtOnce(rounds)
    local children = {}
    for _ = 1, rounds do
        for _, case in ipairs(cases) do
            local child = oxy.HostProcess(case[1], case[2])
            assert(select("#", child:kill()) == 0)
            children[#children + 1] = {child = child, case = case}
        end
    end
    for _, entry in ipairs(children) do
        local status
        poll_until(function() status = entry.child:getExitStatus() return status ~= nil end)
        assert(status == 2 or status == 9, entry.case[1] .. " ended with " .. tostring(status))
        -- Nothing more is sent after the end, and the status stays.
        entry.child:kill()
        assert(entry.child:getExitStatus() == status)
    end
end

killEachAtOnce(8)

-- The same with the machine kept busy by shells that count (for some
-- seconds at most, should they outlive a failed test).
local busy = {}
for i = 1, 4 do busy[i] = oxy.HostProcess("i=0; while [ $i -lt 3000000 ]; do i=$((i+1)); done") end
local ok, failure = pcall(killEachAtOnce, 8)
for _, child in ipairs(busy) do child:kill() end
for _, child in ipairs(busy) do
    poll_until(function() return child:getExitStatus() ~= nil end)
end
assert(ok, failure)

-- A command that ignores the interrupt, as the sleep it becomes does: only
-- the kill after the grace ends it.
local deaf = oxy.HostProcess("trap '' INT; exec sleep 30")
poll_until(function() return read_file("/proc/" .. deaf:getId() .. "/comm") == "sleep\n" end)
deaf:kill()
local status
poll_until(function() status = deaf:getExitStatus() return status ~= nil end)
assert(status == 9, "ended by the kill: " .. tostring(status))
