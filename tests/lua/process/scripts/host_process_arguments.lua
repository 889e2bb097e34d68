-- What the constructor takes: a command string (or number) and an optional
-- folder; anything else, and text that holds a zero byte, is refused.
expect_error(function() oxy.HostProcess() end, "string expected")
expect_error(function() oxy.HostProcess({}) end, "string expected")
expect_error(function() oxy.HostProcess("exit 0", {}) end, "string expected")
expect_error(function() oxy.HostProcess("exit 0", true) end, "string expected")
expect_error(function() oxy.HostProcess("exit 0\0; touch zero") end, "the command holds a zero byte")
expect_error(function() oxy.HostProcess("exit 0", scratch .. "\0/x") end, "the folder holds a zero byte")
assert(read_file("zero") == nil)

-- A number is the command in its string form: here one the shell cannot find.
local number = oxy.HostProcess(42)
poll_until(function() return number:getExitStatus() ~= nil end)
assert(number:getExitStatus() == 127)

-- The methods want a HostProcess.
local child = oxy.HostProcess("exit 0")
expect_error(function() child.getId({}) end, "bad argument #1 to 'getId' (oxy.HostProcess expected, got table)")
expect_error(function() child.kill(5) end, "bad argument #1 to 'kill' (oxy.HostProcess expected, got number)")
poll_until(function() return child:getExitStatus() ~= nil end)
