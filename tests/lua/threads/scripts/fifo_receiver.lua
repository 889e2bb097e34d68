-- Takes the queries of several senders and checks that they arrive in the
-- order in which they were sent: each carries the ticket that its sender
-- drew under the store lock while it sent.
local wait_for = require("wait")
local me = oxy.os.thisThread()
local board = oxy.share.get("fifo")
oxy.share.lock(function() board.receiver_starts = (board.receiver_starts or 0) + 1 end)
local control
wait_for(function() control = me:receive(); return control ~= nil end, "the control query")
local expected = control:getArgument().expect
local ok, verdict = pcall(function()
    local last_ticket, last_seq, count = 0, {}, 0
    while count < expected do
        local q = me:receive()
        if q then
            local m = q:getArgument()
            assert(m.ticket == last_ticket + 1, "ticket " .. m.ticket .. " after " .. last_ticket)
            assert(m.seq == (last_seq[m.from] or 0) + 1, m.from .. " out of order")
            last_ticket, last_seq[m.from], count = m.ticket, m.seq, count + 1
            q:setResult(m.ticket)
        else
            oxy.sleep(0)
        end
    end
    return count
end)
control:setResult(ok and verdict or tostring(verdict))
