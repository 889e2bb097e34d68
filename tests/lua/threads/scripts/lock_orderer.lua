-- A script thread that runs the lock-order rounds beside the main world.
local wait_for = require("wait")
local step = require("lock_order_step")
local s, m = require("lock_order_layout")()
local me = oxy.os.thisThread()
local query
wait_for(function() query = me:receive(); return query ~= nil end, "a job")
local job = query:getArgument()
local board = oxy.share.get("lock_order")
for i = 1, job.rounds do
    step(s, m, board, job.name, i)
    if i % 16 == 0 then oxy.sleep(0) end
end
query:setResult(job.rounds)
