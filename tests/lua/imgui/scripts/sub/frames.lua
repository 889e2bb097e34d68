-- frame(fn) for the scripts: runs one ImGui frame of the actor whose render
-- function calls fn in protected mode, and raises fn's error after the
-- frame, so that an assertion inside it fails the script.
return function(actor)
    return function(fn)
        local failure
        actor:setRender(function()
            local ok, message = pcall(fn)
            if not ok then failure = message end
        end)
        imguitest.frame(actor)
        if failure then error(failure, 2) end
    end
end
