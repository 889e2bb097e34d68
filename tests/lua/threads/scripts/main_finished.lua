local wait_for = require("wait")
local board = oxy.share.get("finisher")
local job = oxy.os.Thread("finisher")
local queued = job:send("never received")
board.go = true
wait_for(function() return not queued:busy() end, "the queued query failing at the end")
assert(select("#", queued:getResult()) == 0)
local late = job:send("late")
assert(not late:busy() and select("#", late:getResult()) == 0, "a finished job refuses queries")
expect_error(function() late:getArgument() end, "unserialize error type")
assert(select("#", job:receive()) == 0)
-- The next Thread call for the script starts a new job.
oxy.os.Thread("finisher")
wait_for(function() return board.runs == 2 end, "a second run")
