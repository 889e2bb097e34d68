-- addOnChangeEnabled: setEnabled sends the enabled-changed event whenever
-- the actor's own bit changes, on the stage or off it; the absolute-enabled
-- event follows only where the ancestry decides the absolute state.

local function listen(actor)
    local heard = {}
    actor:addOnChangeEnabled(function(data, e)
        heard[#heard + 1] = {data = data, type = e:getType(), phase = e:getPhase(), bubbles = e:getBubbles(),
                             enabled = actor:getEnabled()}
    end, "mine")
    actor:addOnChangeAbsEnabled(function() heard[#heard + 1] = "abs" end)
    return heard
end

local stage = scenetest.makeGlobalStage()
local placements = {
    {name = "off the stage", parent = nil, abs = false},
    {name = "under the stage", parent = stage, abs = true},
}
for _, place in ipairs(placements) do
    local actor = oxy.Actor()
    if place.parent then actor:setParent(place.parent) end
    local heard = listen(actor)

    actor:setEnabled(false)
    local first = heard[1]
    assert(type(first) == "table", place.name .. ": the enabled event comes first")
    assert(first.data == "mine" and first.type == 1313165132, place.name)
    assert(first.phase == 2 and first.bubbles == false, place.name)
    assert(first.enabled == false, place.name .. ": the handler sees the new state")
    assert(#heard == (place.abs and 2 or 1), place.name .. ": " .. #heard .. " events")
    if place.abs then assert(heard[2] == "abs", place.name) end

    local before = #heard
    actor:setEnabled(false)
    assert(#heard == before, place.name .. ": the same state again sends nothing")
    actor:setEnabled(true)
    assert(#heard > before and heard[before + 1].enabled == true, place.name)
end

-- The first setEnabled(true) of an actor that never had one changes no bit.
local fresh = oxy.Actor()
local heard = listen(fresh)
fresh:setEnabled(true)
assert(#heard == 0)

-- A parent's change is no change of the child's own state.
local parent, child = oxy.Actor(), oxy.Actor()
parent:setParent(stage); child:setParent(parent); child:setObj(1)
local childHeard = listen(child)
parent:setEnabled(false)
assert(#childHeard == 1 and childHeard[1] == "abs")

-- The handler may move the actor: the absolute state is then taken from
-- where it stands after the handler.
local disabledParent = oxy.Actor():setName("off"):setParent(stage):setEnabled(false)
local mover = oxy.Actor():setParent(stage)
mover:addOnChangeEnabled(function() mover:setParent(disabledParent) end)
mover:setEnabled(true)  -- no change, no move
assert(mover:getParent():getName() ~= "off")
mover:setEnabled(false)
assert(mover:getParent():getName() == "off" and mover:isAbsEnabled() == false)
scenetest.dropGlobalStage()
