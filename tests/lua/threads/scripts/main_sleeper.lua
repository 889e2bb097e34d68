local wait_for = require("wait")
local board = oxy.share.get("sleeper")
job = oxy.os.Thread("sleeper")
held = job:send("held")
wait_for(function() return board.received end, "the first query received")
queued = {job:send("queued 1"), job:send("queued 2")}
