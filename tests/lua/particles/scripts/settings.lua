-- oxy.Particles: construction, the setters and getters with their optional
-- second values, names and ids of the enumerations, the list forms, the
-- constants and the errors, each with its exact text.
local P = oxy.Particles
local function near(a, b) return math.abs(a - b) < 1e-4 end

local ps = P(nil, 20000)
assert(ps:getBufferSize() == 20000 and math.type(ps:getBufferSize()) == "integer")
assert(ps:isActive() and ps:isEmpty() and not ps:isFull() and ps:getCount() == 0)
expect_error(function() P(nil, 0) end, "Invalid ParticleSystem size.")
expect_error(function() P(nil, 20001) end, "Invalid ParticleSystem size.")
expect_error(function() P(nil, 1.5) end, "number has no integer representation")
expect_error(function() P(nil) end, "bad argument")
expect_error(function() P(42, 10) end, "expect userdata")

-- An emitter is an actor: it joins the tree and is found again as itself.
local parent = oxy.Actor()
ps:setParent(parent)
assert(parent:getFirstChild():getBufferSize() == 20000)
assert(ps:setW(5) == ps)

assert(ps:setBufferSize(10) == ps and ps:getBufferSize() == 10)
expect_error(function() ps:setBufferSize(-1) end, "Invalid buffer size")
assert(ps:getBufferSize() == 10)

-- Insert modes by name and id.
assert(ps:setInsertMode("random"):getInsertMode() == 2 and math.type(ps:getInsertMode()) == "integer")
assert(ps:setInsertMode(P.INSERT_MODE_BOTTOM):getInsertMode() == 1)
expect_error(function() ps:setInsertMode("Random") end, "unknown insert mode name")
expect_error(function() ps:setInsertMode(3) end, "wrong insert mode id")
expect_error(function() ps:setInsertMode(P.INSERT_MODE_MAX_ENUM) end, "wrong insert mode id")
expect_error(function() ps:setInsertMode(1.5) end, "number has no integer representation")
assert(ps:getInsertMode() == 1)

-- Emission areas: a numeric string is a name.
local d, x, y, angle, relative = ps:setEmissionArea("ellipse", 10, 20, 0):getEmissionArea()
assert(d == 3 and x == 10.0 and y == 20.0 and angle == 0.0 and relative == false)
assert(math.type(d) == "integer" and math.type(x) == "float")
assert(select(5, ps:setEmissionArea(P.DISTRIBUTION_BORDER_RECTANGLE, 1, 2, 3, true):getEmissionArea()) == true)
for _, bad in ipairs({6, -1, P.DISTRIBUTION_MAX_ENUM}) do
    expect_error(function() ps:setEmissionArea(bad, 1, 1, 0) end, "unknown distribution id")
end
expect_error(function() ps:setEmissionArea("1", 1, 1, 0) end, "unknown distribution name")
expect_error(function() ps:setEmissionArea("uniform", 1, 1) end, "bad argument #4")
assert(ps:getEmissionArea() == 5)

-- Ranges and their optional maximum. (Lua numbers a method's arguments
-- without the object: the value in slot 3 is "#2".)
local function pair(a, b) return function(x2, y2) return x2 == a and y2 == b end end
assert(pair(5.0, 5.0)(ps:setSpeed(5):getSpeed()))
assert(pair(5.0, 5.0)(ps:setSpeed(5, nil):getSpeed()))
assert(pair(5.0, 7.0)(ps:setSpeed(5, 7):getSpeed()))
assert(pair(2.0, 2.0)(ps:setParticleLifetime(2):getParticleLifetime()))
assert(pair(2.0, 2.0)(ps:setParticleLifetime(2, 0):getParticleLifetime()))
assert(pair(1.0, 3.0)(ps:setParticleLifetime(1, 3):getParticleLifetime()))
assert(pair(-1.0, 4.0)(ps:setRadialAcceleration(-1, 4):getRadialAcceleration()))
assert(pair(6.0, 6.0)(ps:setTangentialAcceleration(6):getTangentialAcceleration()))
assert(pair(0.5, 0.5)(ps:setRotation(0.5):getRotation()))
assert(pair(1.0, 2.0)(ps:setSpin(1, 2):getSpin()))
assert(pair(3.0, 3.0)(ps:setAnimFramesSpeed(3):getAnimFramesSpeed()))
assert(pair(0.25, 0.5)(ps:setLinearDamping(0.25, 0.5):getLinearDamping()))
expect_error(function() ps:setLinearDamping(1) end, "bad argument #2")
local lo, hi = ps:setAnimFrameStart(1, 3):getAnimFrameStart()
assert(lo == 1.0 and near(hi, 3.9999))
lo, hi = ps:setAnimFrameStart(2):getAnimFrameStart()
assert(lo == 2.0 and near(hi, 2.9999))
local a1, a2, a3, a4 = ps:setLinearAcceleration(1, 2):getLinearAcceleration()
assert(a1 == 1 and a2 == 2 and a3 == 1 and a4 == 2)
a1, a2, a3, a4 = ps:setLinearAcceleration(1, 2, 3, 4):getLinearAcceleration()
assert(a1 == 1 and a2 == 2 and a3 == 3 and a4 == 4)
expect_error(function() ps:setLinearAcceleration(1, 2, 3) end, "bad argument #4")
expect_error(function() ps:setSpeed("fast") end, "bad argument #1")

-- Single values, rounded to single precision.
assert(ps:setEmissionRate(0.1):getEmissionRate() == 0.10000000149011612)
expect_error(function() ps:setEmissionRate(-1) end, "Invalid emission rate")
assert(ps:setEmitterLifetime(3):getEmitterLifetime() == 3)
assert(ps:setDirection(1.5):getDirection() == 1.5 and ps:setSpread(0.25):getSpread() == 0.25)
assert(ps:setSizeVariation(2):getSizeVariation() == 2 and ps:setSpinVariation(0.5):getSpinVariation() == 0.5)
assert(ps:setRelativeRotation(true):hasRelativeRotation() == true)
assert(ps:setRelativeRotation():hasRelativeRotation() == false)
assert(ps:setAutoDestroy(1):getAutoDestroy() == true)
assert(pair(3.0, 4.0)(ps:setPsPosition(3, 4):getPsPosition()))
assert(pair(5.0, 6.0)(ps:moveTo(5, 6):getPsPosition()))
assert(pair(7.0, 8.0)(ps:setOffset(7, 8):getOffset()))
expect_error(function() ps:moveTo(1) end, "bad argument #2")

-- getSize is the actor's width and height; setSize is the particle size.
ps:setW(12):setH(34)
assert(pair(12.0, 34.0)(ps:getSize()))
assert(ps:setSize(3) == ps)
assert(#ps:getSizes() == 1 and ps:getSizes()[1] == 3.0 and ps:getW() == 12)

-- Lists in their three forms; an empty list falls back to the default.
local s = ps:setSizes({1, 2, nil, 4}):getSizes()
assert(#s == 2 and s[1] == 1.0 and s[2] == 2.0 and math.type(s[1]) == "float")
s = ps:setSizes(1, 2, 3):getSizes()
assert(#s == 3 and s[3] == 3.0)
assert(#ps:setSizes(7):getSizes() == 1)
assert(ps:setSizes({}):getSizes()[1] == 1.0)
expect_error(function() ps:setSizes(1, "x") end, "bad argument #2")
assert(#ps:getSizes() == 1)
local f = ps:setAnimFrames(65537):getAnimFrames()
assert(#f == 1 and f[1] == 1.0 and math.type(f[1]) == "float")
assert(#ps:setAnimFrames({3, 4, 5}):getAnimFrames() == 3 and #ps:setAnimFrames():getAnimFrames() == 0)
expect_error(function() ps:setAnimFrames(1.5) end, "number has no integer representation")

-- getRGBA gives the vertex word 0xAABBGGRR.
local function rgba(c)
    local w = c:getRGBA()
    return w & 0xFF, (w >> 8) & 0xFF, (w >> 16) & 0xFF, (w >> 24) & 0xFF
end
local c = ps:setColors(1, 0, 0, 1):getColors()
assert(#c == 1 and select("#", rgba(c[1])) == 4)
local r, g, b, al = rgba(c[1])
assert(r == 255 and g == 0 and b == 0 and al == 255)
r, g, b, al = rgba(ps:setColors(2, -1, 0.5, 1):getColors()[1])
assert(r == 255 and g == 0 and b == 128 and al == 255)
c = ps:setColors({"red", 0x00FF00FF}):getColors()
assert(#c == 2 and select(1, rgba(c[1])) == 255 and select(2, rgba(c[2])) == 255)
r, g, b, al = rgba(ps:setColors(1):getColors()[1])
assert(r == 0 and g == 0 and b == 0 and al == 1)
expect_error(function() ps:setColors(1, 0, 0) end, "expected 4 color components")
assert(#ps:getColors() == 1)
r, g, b, al = rgba(ps:setColors({}):getColors()[1])
assert(r == 0 and g == 0 and b == 0 and al == 255)

-- Control.
assert(ps:stop() == ps and ps:isStopped() and not ps:isPaused())
assert(ps:start():isActive() and not ps:isStopped() and not ps:isPaused())
ps:setParticleLifetime(1):setEmitterLifetime(-1)
assert(ps:emit(3):getCount() == 3)
assert(ps:emit(-1):getCount() == 10 and ps:isFull())
expect_error(function() ps:emit(0.5) end, "number has no integer representation")
assert(ps:reset():isEmpty() and ps:isActive())
assert(ps:pause():emit(2):getCount() == 0)

-- Constants are read-only.
assert(P.INSERT_MODE_TOP == 0 and P.INSERT_MODE_RANDOM == 2 and P.INSERT_MODE_MAX_ENUM == 3)
assert(P.DISTRIBUTION_NONE == 0 and P.DISTRIBUTION_BORDER_ELLIPSE == 4 and P.DISTRIBUTION_MAX_ENUM == 6)
expect_error(function() P.INSERT_MODE_TOP = 5 end, "read-only")
assert(P.INSERT_MODE_TOP == 0)

-- Methods need an emitter.
expect_error(function() P.getCount(oxy.Actor()) end, "expected")
expect_error(function() P.getCount(nil) end, "bad argument #1 to 'getCount' (oxy.Particles expected, got nil)")

-- The record class sits in oxy under its dotted name.
assert(oxy["Particles.Particle"] ~= nil and rawget(P, "Particle") == nil)

-- The emitter-point tween: a dot call, 100 ms.
local t = P.TweenMoveTo(100, 50)
assert(t:getDuration() == 100)
expect_error(function() P:TweenMoveTo(100, 50) end, "number expected, got table")
