-- Quits in its first draw; the line is written once that frame is presented.
local present = love.graphics.present
love.graphics.present = function(...)
    present(...)
    io.write("presented\n")
    io.flush()
    love.event.quit()
end
function love.draw() end
