-- The demo's skeleton beside the stones: a ribbon of three bones and one
-- mesh weighted to them (demo/anim/ribbon.json and its atlas), breathing in
-- a loop; a touch mixes in a stretch and mixes back to the breathing.
local skeleton = {}

local MIX = 0.3  -- seconds each change takes
local state

-- Builds the skeleton once the bundle has arrived; `place` is the foot of
-- the ribbon in the panel.
function skeleton.show(parent, place)
    if not (spine and oxy.SpineActor) then
        oxy.log("demo: the skeleton classes are not part of this build; no ribbon")
        return
    end
    local made, err = pcall(function()
        local data = spine.SkeletonData(spine.Atlas("anim/ribbon.atlas"), "anim/ribbon.json")
        state = spine.AnimationState(spine.AnimationStateData(data))
        state:setAnimation(0, "idle", true)
        local actor = oxy.SpineActor():setSkeleton(spine.Skeleton(data)):setAnimationState(state)
        actor:setPosition(place.x, place.y)
        actor:setName("ribbon")
        actor:setParent(parent)
    end)
    if made then
        oxy.log("demo: the ribbon skeleton shown")
    else
        oxy.log("demo: no ribbon skeleton (", tostring(err), ")")
        state = nil
    end
end

-- A touch: the stretch once, then the breathing again, each mixed in.
function skeleton.touched()
    if not state then
        return
    end
    state:setAnimation(0, "stretch", false):setMixDuration(MIX)
    state:addAnimation(0, "idle", true, 0):setMixDuration(MIX)
end

return skeleton
