-- The callbacks: records of new particles (their fields, colour, text and
-- their end with the callback), errors from a callback, and callbacks set
-- from a coroutine or dropped by a clone.
local P = oxy.Particles
local function near(a, b) return math.abs(a - b) < 1e-4 end

local ps = P(nil, 16):setParticleLifetime(5)
expect_error(function() ps:setOnInitParticle(42) end, "bad argument #1 to 'setOnInitParticle' (function expected, got number)")
assert(ps:setOnInitParticle() == ps and ps:setOnInitParticle(nil) == ps)

-- The record: every field readable and writable; the change stays in the particle.
local seen, kept
ps:setOnInitParticle(function(emitter, p)
    assert(emitter:getBufferSize() == 16)
    seen = {x = p.x, life = p.life, lifetime = p.lifetime, size = p.size}
    assert(math.type(p.x) == "float")
    p.x, p.y, p.origin_x, p.origin_y = 1.5, 2, 0, 0
    assert(tostring(p) == "class: oxy.Particles.Particle = {x=1.500000,y=2.000000,origin_x=0.000000,origin_y=0.000000}")
    for _, name in ipairs({"velocity_x", "velocity_y", "linearAcceleration_x", "linearAcceleration_y",
                           "radialAcceleration", "tangentialAcceleration", "linearDamping", "sizeOffset",
                           "rotation", "angle", "spinStart", "spinEnd", "animFrame", "animSpeed"}) do
        p[name] = 0.25
        assert(p[name] == 0.25, name)
    end
    p.size = 3
    p.life = 2
    expect_error(function() p.size = "big" end, "number expected")
    p.color = nil
    local c = p.color
    assert(c:getRGBA() == 0xFFFFFFFF)
    c:setAlpha(0)
    assert(p.color:getAlpha() == 255)  -- a copy
    p.color = 0xFF000080
    assert(p.color:getRGBA() == 0x800000FF)
    kept = p
end)
ps:emit(1)
assert(seen.life == 5 and seen.lifetime == 5 and seen.size == 1)
-- A record kept past its callback refuses every use.
expect_error(function() return kept.x end, "object was released")
expect_error(function() kept.x = 1 end, "object was released")
expect_error(function() return tostring(kept) end, "object was released")

-- A failing callback fails the call that made the particle, with its message.
ps:setOnInitParticle(function() error("no room for this one") end)
expect_error(function() ps:emit(1) end, "no room for this one")
ps:setOnInitParticle(function() error({}) end)
expect_error(function() ps:emit(1) end, "unknown error")
ps:setOnInitParticle(nil)

-- A callback set inside a coroutine still runs after the coroutine ended.
local calls = 0
local co = coroutine.create(function() ps:setOnInitParticle(function() calls = calls + 1 end) end)
assert(coroutine.resume(co))
assert(coroutine.status(co) == "dead")
collectgarbage()
ps:emit(2)
assert(calls == 2)

-- A clone calls no function.
local copy = ps:clone()
assert(copy:getBufferSize() == 16 and copy:getCount() == 0)
local lo = copy:getParticleLifetime()
assert(lo == 5)
copy:emit(3)
assert(calls == 2 and copy:getCount() == 3)
