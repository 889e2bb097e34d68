-- Serves queries once it is told to go, counting them.
local wait_for = require("wait")
local me = oxy.os.thisThread()
local board = oxy.share.get("service")
board.starts = (board.starts or 0) + 1
wait_for(function() return board.go end, "the go")
local served = 0
while true do
    local q = me:receive()
    if q then
        served = served + 1
        q:setResult({served = served, argument = q:getArgument()})
    else
        oxy.sleep(1)
    end
end
