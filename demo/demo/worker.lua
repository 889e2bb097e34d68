-- A script thread beside the scene: demo/primes.lua counts primes in a world
-- of its own, and a line of the panel shows its count, read every frame
-- from the shared map "demo.primes", with a radial progress bar that fills
-- as the count nears a million. The thread outlives a switch to another
-- configuration; the host stops it when it releases the world.
local worker = {}

local LIMIT = 1000000
local progress = 0
local bar

-- A progress bar over `frame` at (x, y) of `parent`, `size` pixels wide,
-- that shows how far the count has come; once the atlas has arrived.
function worker.bar(parent, frame, x, y, size)
    if not oxy.ProgressBar then
        oxy.log("demo: oxy.ProgressBar is not part of this build; the count has no bar")
        return
    end
    bar = oxy.ProgressBar(frame)
    bar:setDirection(oxy.ProgressBar.DIR_RADIAL_CW)
    bar:setPosition(x, y)
    if bar:getW() > 0 then
        bar:setScale(size / bar:getW())
    end
    bar:setName("primes bar")
    bar:setProgress(progress)
    bar:setParent(parent)
end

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
            progress = math.min(below / LIMIT, 1)
            if bar then
                bar:setProgress(progress)
            end
        end
    end)
end

return worker
