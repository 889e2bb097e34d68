-- A script thread sharing the named map "sharing" and its queue with the
-- main world and the other sharers.
local wait_for = require("wait")
local me = oxy.os.thisThread()
local query
wait_for(function() query = me:receive(); return query ~= nil end, "a job")
local job = query:getArgument()
local board = oxy.share.get("sharing")
local items = board.items
local mine = oxy.share.Vector()
for i = 1, job.rounds do
    oxy.share.lock(function() board.count = board.count + 1 end)
    items:push_back(job.name .. ":" .. i)
    mine:push_back(i)
    if i % 32 == 0 then oxy.sleep(0) end
end
board[job.name] = mine
query:setResult({name = job.name, done = #mine})
