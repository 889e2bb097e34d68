-- Keeps the first query it receives unanswered and sleeps in a loop.
local me = oxy.os.thisThread()
local board = oxy.share.get("sleeper")
board.starts = (board.starts or 0) + 1
local held
while true do
    if not held then
        held = me:receive()
        if held then board.received = true end
    end
    oxy.sleep(1)
end
