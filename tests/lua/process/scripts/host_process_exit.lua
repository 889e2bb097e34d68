-- Children through /bin/sh: the exit status once ended (no value before),
-- the interrupt of a sleeping child, and nothing more after the report.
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
assert(select("#", sleeper:kill()) == 0)
-- A shell catches SIGINT until its sleep has started, and an interrupt that
-- arrives in that moment is lost; so the interrupt is sent again now and
-- then until the child has ended.
local status
local polls = 0
poll_until(function()
    status = sleeper:getExitStatus()
    polls = polls + 1
    if status == nil and polls % 50 == 0 then sleeper:kill() end
    return status ~= nil
end)
assert(status == 2, "ended by the interrupt: " .. tostring(status))
sleeper:kill()
assert(sleeper:getExitStatus() == 2)

-- The child's output is the host's own: nothing is captured.
local quiet = oxy.HostProcess("echo from-a-child")
poll_until(function() return quiet:getExitStatus() ~= nil end)
