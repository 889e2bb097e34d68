-- A script thread beside the scene: demo/primes.lua counts primes in a world
-- of its own, and a line of the panel shows its count, read every frame
-- from the shared map "demo.primes". The thread outlives a switch to another
-- configuration; the host stops it when it releases the world.
local worker = {}

function worker.show(line)
    if not (line and oxy.os and oxy.share and oxy.getAppEvents) then
        return
    end
    local board = oxy.share.get("demo.primes")
    oxy.os.Thread("primes")
    oxy.log("demo: script thread started")
    local shown
    oxy.getAppEvents():addOnUpdate(function()
        local found, below = oxy.share.lock(function() return board.found, board.below end)
        if found and found ~= shown then
            shown = found
            line:setText(string.format("script thread: %d primes below %d", found, below))
        end
    end)
end

return worker
