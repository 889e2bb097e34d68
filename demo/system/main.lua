-- The entry of the demo: returns the function the host calls with the name
-- of the main script once the scripts are loaded.
local function exitAfterFrames(count)
    -- For unattended runs (tests, benchmarks): the parameter
    -- demo_exit_after_frames ends the process after that many frames.
    if not (count and count > 0 and oxy.getAppEvents) then
        return
    end
    local frames = 0
    oxy.getAppEvents():addOnUpdate(function()
        frames = frames + 1
        if frames == count then
            oxy.log("demo: ", frames, " frames drawn, exiting")
            oxy.Run("_exit")()
        end
    end)
end

return function(name)
    oxy.log("demo: starting '", name, "', world ", oxy.memory.worlds)
    demo.scene.build()
    -- The extra parentheses: an absent parameter is no value at all.
    exitAfterFrames(tonumber((oxy.getParameter("demo_exit_after_frames"))))
end
