-- oxy.SpineActor: the skeleton and state it shows, kept alive by it.
local data = spine.SkeletonData(spine.Atlas("anim/hero.atlas"), "anim/hero.json")
deliver()
local actor = oxy.SpineActor()
assert(getmetatable(actor).___type == "class<oxy.SpineActor>")
assert(actor:getSkeleton() == nil and actor:getAnimationState() == nil)
expect_error(function() actor:setSkeleton(nil) end, "expect userdata, got nil")
expect_error(function() actor:setAnimationState(data) end, "expected, got")

local skeleton = spine.Skeleton(data)
local state = spine.AnimationState(spine.AnimationStateData(data))
assert(actor:setSkeleton(skeleton):setAnimationState(state) == actor, "setters chain")
local s1, s2 = actor:getSkeleton(), actor:getSkeleton()
assert(s1 ~= s2 and s1:getScaleX() == 1, "two objects for one skeleton")
state:setAnimation(0, "idle", true)

-- The actor keeps what it shows.
skeleton, state, s1, s2 = nil, nil, nil, nil
collectgarbage()
collectgarbage()
assert(actor:getAnimationState():getCurrent(0):getAnimationEnd() == 1)
actor:setPosition(8, 8)
assert(actor:getX() == 8, "an oxy.Actor too")

-- A skeleton and a state over different data do not go together.
local other = spine.SkeletonData(spine.Atlas("anim/hero.atlas"), "anim/hero.Json")
deliver()
expect_error(function() actor:setSkeleton(spine.Skeleton(other)) end, "different skeleton data")
local lone = oxy.SpineActor():setSkeleton(spine.Skeleton(other))
expect_error(function() lone:setAnimationState(actor:getAnimationState()) end, "different skeleton data")
