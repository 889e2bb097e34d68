-- LOVE's empty game for the start-up comparison: an 800 x 480 window, the
-- audio modules off.
function love.conf(t)
    t.window.width = 800
    t.window.height = 480
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
end
