-- spine.Skeleton, spine.AnimationStateData and spine.AnimationState.
local data = spine.SkeletonData(spine.Atlas("anim/hero.atlas"), "anim/hero.json")
deliver()
local skeleton = spine.Skeleton(data)
assert(skeleton:getScaleX() == 1)
assert(skeleton:setScaleX(2):setScaleY(0.5) == skeleton, "setters chain")
assert(skeleton:getScaleX() == 2)
local before = skeleton:getScaleY()
assert(before == 0.5 or before == -0.5, "y down once any actor was made")
oxy.SpineActor()
assert(skeleton:getScaleY() == -0.5)

local stateData = spine.AnimationStateData(data)
local state = spine.AnimationState(stateData)
expect_error(function() spine.AnimationState(data) end, "expected, got")
assert(next(state:getTracks()) == nil)
assert(state:getCurrent(3) == nil)
assert(select("#", state:getCurrent(3)) == 1, "one nil")

local e2 = state:setAnimation(2, "idle")
assert(e2:getTrackIndex() == 2)
assert(e2:getLoop() == false, "loop omitted is false")
local tracks = state:getTracks()
assert(tracks[1] == nil and tracks[2] == nil and tracks[3] ~= nil)
assert(tracks[3]:getTrackIndex() == 2)

assert(state:setAnimation(0, "run", true) == nil, "an unknown animation gives nil")
expect_error(function() state:setAnimation(0.5, "idle", true) end, "number has no integer representation")
expect_error(function() state:setAnimation(-1, "idle", true) end, "track index -1 out of range")
expect_error(function() state:addAnimation(1000000, "idle", true, 0) end, "track index 1000000 out of range")
expect_error(function() state:addAnimation(0, "idle", true) end, "number expected")

assert(state:setTimeScale(0.1) == state)
assert(state:getTimeScale() == 0.10000000149011612 and state:getTimeScale() ~= 0.1)
state:setTimeScale(1)

local d1, d2 = state:getData(), state:getData()
assert(d1 ~= d2, "two objects for one data")

local empty = state:setEmptyAnimation(0, 0.5)
assert(empty:getMixDuration() == 0.5 and empty:getTrackEnd() == 0.5)
assert(state:addEmptyAnimation(0, 0.25, 1):getDelay() == 1)
assert(state:setEmptyAnimations(0.2) == state)
assert(state:clearTrack(9) == state, "an index beyond the tracks changes nothing")
assert(state:clearTrack(2) == state)
assert(state:getCurrent(2) == nil)
assert(state:clearTracks() == state)
assert(next(state:getTracks()) == nil)

-- Skeleton data before its delivery cannot make a skeleton.
local late = spine.SkeletonData(spine.Atlas("anim/hero.atlas"), "anim/hero.Json")
if not pcall(function() return late:getAnimations() end) then
    expect_error(function() spine.Skeleton(late) end, "not loaded yet")
    expect_error(function() spine.AnimationStateData(late) end, "not loaded yet")
end
