-- After a restart: the same job, with the query the first world left queued.
local wait_for = require("wait")
local board = oxy.share.get("service")
local q = oxy.os.Thread("service"):send("from the second world")
board.go = true
wait_for(function() return not q:busy() end, "the answer")
local result = q:getResult()
assert(result.served == 2 and result.argument == "from the second world", result.served)
assert(board.starts == 1)
