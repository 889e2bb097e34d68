-- Three sender threads and one receiver thread, which the main world and
-- the senders reach by the same name.
local wait_for = require("wait")
local board = oxy.share.get("fifo")
board.ticket = 0
local receiver = oxy.os.Thread("fifo_receiver")
local senders = {"fifo_sender_a", "fifo_sender_b", "fifo_sender_c"}
local count = 100
local control = receiver:send({expect = #senders * count})
local done = {}
for i, name in ipairs(senders) do done[i] = oxy.os.Thread(name):send({name = name, count = count}) end
wait_for(function() return not control:busy() end, "the receiver's verdict")
assert(control:getResult() == #senders * count, tostring(control:getResult()))
for _, q in ipairs(done) do assert(not q:busy() and q:getResult() == true) end
assert(board.receiver_starts == 1, "one receiver thread for every caller")
assert(select("#", oxy.os.thisThread()) == 0, "the main world is no script thread")
