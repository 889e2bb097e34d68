-- Children through /bin/sh: the exit status once ended (no value before),
-- the interrupt of a sleeping child, and nothing more after the report
-- (host_process_kill.lua: kills that come early).
local cases = {
    {command = "exit 0", status = 0},
    {command = "exit 3", status = 3},
    {command = "exit 255", status = 255},
    {command = "kill -TERM $$", status = 15},
    {command = "no-such-command-anywhere-here 2>/dev/null", status = 127},
}
for _, case in ipairs(cases) do
    local child = oxy.HostProcess(case.command)
    local id = child:getId()
    assert(math.type(id) == "integer" and id > 0, case.command)
    local status
    poll_until(function() status = child:getExitStatus() return status ~= nil end)
    assert(status == case.status, case.command .. " gave " .. tostring(status))
    assert(child:getExitStatus() == case.status, "the same again")
end

local sleeper = oxy.HostProcess("sleep 30; exit 7")
assert(select("#", sleeper:getExitStatus()) == 0, "no value while it sleeps")
-- Once the shell's sleep runs, the interrupt ends it and the shell.
local shell = sleeper:getId()
poll_until(function()
    local child = (read_file("/proc/" .. shell .. "/task/" .. shell .. "/children") or ""):match("%d+")
    return child ~= nil and read_file("/proc/" .. child .. "/comm") == "sleep\n"
end)
assert(select("#", sleeper:kill()) == 0)
local status
poll_until(function() status = sleeper:getExitStatus() return status ~= nil end)
assert(status == 2, "ended by the interrupt: " .. tostring(status))
sleeper:kill()
assert(sleeper:getExitStatus() == 2)

-- The child's output is the host's own: nothing is captured.
local quiet = oxy.HostProcess("echo from-a-child")
poll_until(function() return quiet:getExitStatus() ~= nil end)
