-- A property tween whose duration is 0 ends at its end value however it
-- ends: at a frame, through complete, after a delay, or set to 0 mid-run.

local endings = {
    frame = function(_, actor) scenetest.update(actor, 60) end,  -- past any delay below
    complete = function(tw) tw:complete() end,
    completeStep = function(tw) tw:complete(10) end,
}
-- playFirst: ms played at 100 ms before the duration becomes 0 (nil: 0 from the start)
local cases = {
    {name = "zero from the start", ending = "frame", expected = 100},
    {name = "set to 0 at 30 %", playFirst = 30, ending = "frame", expected = 100},
    {name = "set to 0 at 30 %, complete()", playFirst = 30, ending = "complete", expected = 100},
    {name = "set to 0 at 30 %, complete(10)", playFirst = 30, ending = "completeStep", expected = 100},
    {name = "three loops", loops = 3, playFirst = 130, ending = "frame", expected = 100},
    {name = "delayed", delay = 50, ending = "frame", expected = 100},
    {name = "delayed, complete()", delay = 50, ending = "complete", expected = 100},
    {name = "two-sided: back at the start", twoSides = true, playFirst = 30, ending = "frame", expected = 0},
}
for _, case in ipairs(cases) do
    local actor = oxy.Actor()
    local tw = oxy.Actor.TweenX(100):setLoops(case.loops or 1):setDelay(case.delay or 0)
    tw:setTwoSides(case.twoSides)
    local atDone
    tw:addDoneCallback(function() atDone = actor:getX() end)
    if not case.playFirst then tw:setDuration(0) end
    actor:addTween(tw)
    if case.playFirst then
        scenetest.update(actor, case.playFirst)
        assert(actor:getX() ~= case.expected, case.name .. ": still on the way")
        tw:setDuration(0)
    end
    endings[case.ending](tw, actor)
    assert(tw:isDone(), case.name)
    assert(atDone == case.expected, case.name .. ": x " .. tostring(atDone) .. " in the done event")
    assert(actor:getX() == case.expected, case.name .. ": x " .. actor:getX() .. " afterwards")
end
