-- (LuaJIT: Lua 5.1.) Rotated 32 x 32 sprites of one picture, drawn one by one with
-- love.graphics.draw, at the positions and rotations of the terminal's side
-- (bench/peer_games.cpp), static or moved every frame. After a warm-up,
-- prints the frame times (present to present) and quits.
--   love love_sprites <count> <moved 0|1> [frames]
local count, moved, measured = 10000, false, 300
local warmUp = 60

local image
local xs, ys, rs = {}, {}, {}
local t = 0
local stamps = {}

function love.load(arguments)
    count = tonumber(arguments[1]) or count
    moved = arguments[2] == "1"
    measured = tonumber(arguments[3]) or measured
    -- The terminal's picture: red along x, green along y, a blue ring.
    local data = love.image.newImageData(32, 32)
    data:mapPixel(function(x, y)
        local dx, dy = x - 16, y - 16
        local d2 = dx * dx + dy * dy
        local blue = (d2 > 100 and d2 < 196) and 255 or 64
        return x * 8 / 255, y * 8 / 255, blue / 255, 1
    end)
    image = love.graphics.newImage(data)
    for i = 1, count do
        xs[i], ys[i], rs[i] = (i * 37) % 800, (i * 53) % 600, i * 0.01
    end
end

function love.update()
    if moved then
        t = t + 1
        for i = 1, count do
            xs[i], ys[i] = (i * 37 + t) % 800, (i * 53 + t) % 600
        end
    end
end

function love.draw()
    love.graphics.clear(0, 0, 0, 1)
    local draw = love.graphics.draw
    for i = 1, count do
        draw(image, xs[i], ys[i], rs[i], 1, 1, 16, 16)
    end
end

local present = love.graphics.present
love.graphics.present = function(...)
    present(...)
    stamps[#stamps + 1] = love.timer.getTime()
    if #stamps == warmUp + measured + 1 then
        local intervals = {}
        for i = warmUp + 2, #stamps do
            intervals[#intervals + 1] = (stamps[i] - stamps[i - 1]) * 1e6
        end
        local order = {}
        for i, v in ipairs(intervals) do order[i] = v end
        table.sort(order)
        local function at(p) return order[math.min(#order, math.floor(#order * p / 100) + 1)] end
        if os.getenv("QUVA_PROBE_INTERVALS") then
            local parts = {}
            for i, v in ipairs(intervals) do parts[i] = string.format("%.0f", v) end
            io.write("love: intervals-us=", table.concat(parts, " "), "\n")
        end
        local sum = 0
        for _, v in ipairs(order) do sum = sum + v end
        io.write(string.format("love: frames=%d mean-us=%.1f median-us=%.1f p95-us=%.1f p99-us=%.1f max-us=%.1f\n",
            #order, sum / #order, order[math.floor(#order / 2) + 1], at(95), at(99), order[#order]))
        io.flush()
        love.event.quit()
    end
end
