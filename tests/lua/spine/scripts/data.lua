-- spine.Atlas, spine.SkeletonData and spine.Animation: filled on delivery,
-- the file extensions, animations by name and in order, and the errors.
local atlas = spine.Atlas("anim/hero.atlas")
assert(getmetatable(atlas).___type == "class<spine.Atlas>")
local data = spine.SkeletonData(atlas, "anim/hero.json")
expect_error(function() data:findAnimation("idle") end, "skeleton data 'anim/hero.json' is not loaded yet")
deliver()

local idle = data:findAnimation("idle")
assert(idle:getName() == "idle")
assert(idle:getDuration() == 1)
assert(select("#", data:findAnimation("run")) == 0, "an unknown name gives no value at all")
local all = data:getAnimations()
assert(#all == 2 and all[1]:getName() == "idle" and all[2]:getName() == "wave")
assert(all[2]:getDuration() == 2)

-- Durations belong to the data: every object of the animation sees a change.
assert(idle:setDuration(0.1) == idle, "setDuration chains")
assert(all[1]:getDuration() == 0.10000000149011612)
idle:setDuration(1)

-- The extension decides the reader, in any letter case.
assert(#spine.SkeletonData(atlas, "anim/hero.Json"):getAnimations() == 2, "read as JSON")
local binary = spine.SkeletonData(atlas, "anim/hero.SKEL")
assert(binary:findAnimation("idle"):getDuration() == 0, "read as binary")
expect_error(function() spine.SkeletonData(atlas, "anim/hero.bin") end, "unknown file ext: BIN")
expect_error(function() spine.SkeletonData(atlas, "anim/none.json") end, "res")
expect_error(function() spine.Atlas("anim/none.atlas") end, "res")
expect_error(function() spine.Atlas("../../x.atlas") end, "bad path")
expect_error(function() spine.SkeletonData(nil, "anim/hero.json") end, "expect userdata, got nil")
expect_error(function() spine.SkeletonData(data, "anim/hero.json") end, "expected, got")

-- A file the reader refuses: the reason, at every later use.
local broken = spine.SkeletonData(atlas, "anim/broken.json")
expect_error(function() broken:getAnimations() end, "could not be read: a bone without 'name'")
expect_error(function() spine.Skeleton(broken) end, "could not be read")
local deep = spine.SkeletonData(atlas, "anim/deep.json")
expect_error(function() deep:getAnimations() end, "could not be read: JSON error at 64: arrays and objects nested deeper than 64")

-- A second object over a file not yet delivered is filled too.
local a2 = spine.Atlas("anim/hero.atlas")
local d1 = spine.SkeletonData(a2, "anim/hero.json")
local d2 = spine.SkeletonData(a2, "anim/hero.json")
deliver()
assert(#d1:getAnimations() == 2 and #d2:getAnimations() == 2)

-- An animation handle outlives its data only as an error.
local handle = spine.SkeletonData(atlas, "anim/hero.json"):findAnimation("wave")
collectgarbage()
collectgarbage()
expect_error(function() handle:getDuration() end, "the animation's skeleton data is gone")
