-- Sends its queries to the receiver, each under the store lock together
-- with the ticket it draws, so that the tickets give the order of sending.
local wait_for = require("wait")
local me = oxy.os.thisThread()
local q
wait_for(function() q = me:receive(); return q ~= nil end, "a job")
local job = q:getArgument()
local receiver = oxy.os.Thread("fifo_receiver")
local board = oxy.share.get("fifo")
for seq = 1, job.count do
    oxy.share.lock(function()
        board.ticket = board.ticket + 1
        receiver:send({ticket = board.ticket, from = job.name, seq = seq})
    end)
    if seq % 16 == 0 then oxy.sleep(0) end
end
q:setResult(true)
