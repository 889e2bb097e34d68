-- (LuaJIT: Lua 5.1.) One steady emitter of LOVE's particle system, set as
-- the terminal's side (bench/particles_peer_side.cpp) and the floor
-- (bench/particles_floor.cpp) set theirs: an 8 x 8 white picture, <count>
-- particles at most, count / 2 born a second at the window's centre, 2 s
-- lives, speeds 50 to 100 in every direction, a pull of 20 downwards, sizes
-- 1 to 0.5 and alpha 1 to 0 over the life. Every particle stays on the
-- 800 x 600 window. Steps of 16 ms, one a frame; after a warm-up of 150
-- frames (the emitter is full), measures <frames> frames: the update, the
-- draw (until the draw call has returned) and the frame (present to
-- present), and prints their medians and means in microseconds, and the
-- last frame's brightness: its red channel summed over the window, in whole
-- white pixels.
--   love love_particles <count> [frames]
local count, measured = 5000, 300
local warmUp = 150
local ps
local updates, draws, stamps = {}, {}, {}
local brightness = 0

local function median(list)
    local order = {}
    for i, v in ipairs(list) do order[i] = v end
    table.sort(order)
    return order[math.floor(#order / 2) + 1]
end

local function mean(list)
    local sum = 0
    for _, v in ipairs(list) do sum = sum + v end
    return sum / #list
end

function love.load(arguments)
    count = tonumber(arguments[1]) or count
    measured = tonumber(arguments[2]) or measured
    local data = love.image.newImageData(8, 8)
    data:mapPixel(function() return 1, 1, 1, 1 end)
    local image = love.graphics.newImage(data)
    ps = love.graphics.newParticleSystem(image, count)
    ps:setParticleLifetime(2, 2)
    ps:setEmissionRate(count / 2)
    ps:setSpeed(50, 100)
    ps:setSpread(2 * math.pi)
    ps:setLinearAcceleration(0, 20, 0, 20)
    ps:setSizes(1, 0.5)
    ps:setColors(1, 1, 1, 1, 1, 1, 1, 0)
    ps:setPosition(400, 300)
end

function love.update()
    local t0 = love.timer.getTime()
    ps:update(0.016)
    updates[#updates + 1] = (love.timer.getTime() - t0) * 1e6
end

function love.draw()
    love.graphics.clear(0, 0, 0, 1)
    local t1 = love.timer.getTime()
    love.graphics.draw(ps)
    love.graphics.flushBatch()
    draws[#draws + 1] = (love.timer.getTime() - t1) * 1e6
    if #draws == warmUp + measured + 1 then
        love.graphics.captureScreenshot(function(data)
            local sum = 0
            for y = 0, data:getHeight() - 1 do
                for x = 0, data:getWidth() - 1 do
                    sum = sum + data:getPixel(x, y)
                end
            end
            brightness = sum
        end)
    end
end

local present = love.graphics.present
love.graphics.present = function(...)
    present(...)
    stamps[#stamps + 1] = love.timer.getTime()
    if #stamps == warmUp + measured + 1 then
        local u, d, f = {}, {}, {}
        for i = warmUp + 2, #stamps do
            u[#u + 1], d[#d + 1] = updates[i], draws[i]
            f[#f + 1] = (stamps[i] - stamps[i - 1]) * 1e6
        end
        io.write(string.format("love: particles=%d frames=%d update-us=%.1f draw-us=%.1f frame-us=%.1f"
            .. " update-mean-us=%.1f draw-mean-us=%.1f frame-mean-us=%.1f brightness=%.1f\n",
            ps:getCount(), #f, median(u), median(d), median(f), mean(u), mean(d), mean(f), brightness))
        io.flush()
        love.event.quit()
    end
end
