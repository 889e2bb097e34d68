-- The constructor's picture: nothing, an animation (its first frame) or a
-- frame; any other value is the kit's type error naming the frame class.
local P = oxy.Particles
local anim = oxy.ResAnim("img/a.png")
deliver()
assert(P(anim, 4):getBufferSize() == 4)
assert(P(oxy.AnimFrame(anim), 4):getBufferSize() == 4)
assert(P(nil, 4):getBufferSize() == 4)
expect_error(function() P(oxy.Actor(), 4) end, "class<oxy.AnimFrame> expected")
-- The size is read first.
expect_error(function() P(oxy.Actor(), 0) end, "Invalid ParticleSystem size.")
