-- A service screen whose render function forgets its window's End: the
-- reference's example of the line the log writes, with the place Lua gives
-- a script the host loaded (the function is defined on line 6).
return function(screen)
    screen:setRender(
        function()
            if ImGui.Begin('Attendant') then
                ImGui.Text('meters')
            end
        end)
end
