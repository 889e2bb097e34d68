-- A burst of coins for every win booked: an emitter beside the coin that
-- throws small coins out in all directions, each showing one of the coin's
-- frames, turning, falling back and fading to orange. It emits only when a
-- win is booked. Without the particle classes a win bursts nothing.
local accounts = require("accounts")

local particles = {}

local BURST = 40

local emitter

-- `coin` is the sprite the sparks leave from, `a` the demo's art.
function particles.fromCoin(coin, a)
    if oxy.Particles == nil then
        oxy.log("demo: oxy.Particles is not part of this build; a win bursts nothing")
        return
    end
    local w, h = coin:getW(), coin:getH()
    -- Frame numbers count the atlas's frames: each particle takes one of
    -- the coin's and keeps it.
    local first, count = a.layout.coin.first, a.layout.coin.count
    emitter = oxy.Particles(a.atlas, 400)
    emitter:setPosition(coin:getX(), coin:getY())
    emitter:setName("coin burst")
    emitter:setPsPosition(w / 2, h / 2)
        :setOffset(w / 2, h / 2)
        :setEmissionArea("ellipse", w / 4, h / 4, 0, true)
        :setParticleLifetime(0.7, 1.3)
        :setSpeed(90, 180)
        :setSpread(2 * math.pi)
        :setLinearAcceleration(0, 260)
        :setLinearDamping(0.5, 1)
        :setSizes(0.5, 0.2)
        :setSizeVariation(0.3)
        :setSpin(-3, 3)
        :setSpinVariation(1)
        :setColors({0xFFFFFFFF, 0xFFC04000})
        :setAnimFrameStart(first, first + count - 1)
    emitter:setParent(coin:getParent())
    accounts.onWin = particles.burst
end

function particles.burst()
    if emitter then
        emitter:emit(BURST)
    end
end

return particles
