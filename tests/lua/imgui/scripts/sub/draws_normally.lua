-- drawsNormally(what) for the scripts, over frame(fn) of sub/frames: the next
-- frame draws a window with text, else the script fails naming `what`.
return function(frame)
    return function(what)
        local drawn = false
        frame(function()
            ImGui.Begin('Next')
            ImGui.Text('fine')
            ImGui.End()
            drawn = true
        end)
        assert(drawn, what .. ': the next frame')
    end
end
