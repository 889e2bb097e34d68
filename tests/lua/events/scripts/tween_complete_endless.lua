-- complete with a time steps every endless tween and queue, sending the loop
-- and update events a frame would; only a loop count of -1 is left alone.

local actor = test.Actor()

-- {loops, loop events, update events, elapsed after complete(250)} on 100 ms
local cases = {{-1, 0, 0, 0}, {-2, 2, 1, 250}, {-100, 2, 1, 250}, {0, 0, 1, 250}}
for _, case in ipairs(cases) do
    local loops, wantLoops, wantUpdates, wantElapsed = table.unpack(case)
    local tw = oxy.Tween():setDuration(100):setLoops(loops)
    local seen = {loop = 0, update = 0}
    tw:addLoopCallback(function() seen.loop = seen.loop + 1 end)
    tw:addUpdateCallback(function() seen.update = seen.update + 1 end)
    actor:addTween(tw)
    assert(tw:complete(250) == tw)
    assert(seen.loop == wantLoops and seen.update == wantUpdates,
           loops .. ": " .. seen.loop .. " loop and " .. seen.update .. " update events")
    assert(tw:getElapsed() == wantElapsed, loops .. ": elapsed " .. tw:getElapsed())
    assert(tw:busy(), loops .. ": an endless tween does not end")
end

-- An endless queue takes the one step too: its 100 ms child ends, the pass
-- ends and the next begins; with -1 nothing moves.
for _, case in ipairs({{-2, "end begin"}, {0, "end begin"}, {-1, ""}}) do
    local loops, want = table.unpack(case)
    local q = oxy.TweenQueue(oxy.Tween():setDuration(100)):setLoops(loops)
    local log = {}
    q:addEvent(0x424C540A, function() log[#log + 1] = "begin" end)
    q:addEvent(0x454C540A, function() log[#log + 1] = "end" end)
    actor:addTween(q)
    log = {}
    assert(q:complete(250) == q)
    assert(table.concat(log, " ") == want, loops .. ": " .. table.concat(log, " "))
    assert(q:busy())
end
