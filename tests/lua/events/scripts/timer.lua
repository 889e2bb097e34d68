-- oxy.Timer in the main world: it reads the engine time, here set by the test.
test.setEngineTime(1000)
local t = oxy.Timer()
assert(t:started() and not t:stoped() and t:delta() == 0)
assert(tostring(t) == "started value = 0")
test.setEngineTime(1250)
assert(t:delta() == 250 and tostring(t) == "started value = 250")

-- an offset shifts the start
local late = oxy.Timer(500)
assert(late:delta() == -500 and not late:elapsed(0))
local early = oxy.Timer(-100)
assert(early:delta() == 100)
assert(oxy.Timer(nil):delta() == 0)
expect_error(function() oxy.Timer(1.5) end, "no integer representation")
expect_error(function() oxy.Timer("x") end, "number expected")

-- stop and pause read 0; there is no resume
assert(t:stop() == t)
assert(t:delta() == 0 and not t:started() and t:stoped())
assert(t:elapsed(0) and not t:elapsed(1))
assert(tostring(t) == "stoped value = 0")
assert(t:pause() == t and not t:started() and not t:stoped())
assert(tostring(t) == " value = 0")
assert(t:start() == t and t:delta() == 0)

-- elapsedStop fires once; elapsedStart restarts from the call
local once = oxy.Timer()
local fired = 0
for frame = 1, 30 do
    test.setEngineTime(1250 + frame * 100)
    if once:elapsedStop(1000) then fired = fired + 1 end
end
assert(fired == 1 and once:stoped())
local periodic = oxy.Timer()
local ticks = 0
for frame = 1, 35 do
    test.setEngineTime(4250 + frame * 100)
    if periodic:elapsedStart(1000) then ticks = ticks + 1 end
end
assert(ticks == 3, ticks)

-- on a stopped timer: elapsedStart(0) restarts it, elapsedStop(0) keeps it stopped
local s = oxy.Timer():stop()
assert(s:elapsedStop(0) and s:stoped())
assert(s:elapsedStart(0) and s:started())
expect_error(function() s:elapsed() end, "number expected")
expect_error(function() s:elapsedStart(0.5) end, "no integer representation")

-- the reading is a 32-bit difference: it survives the counter's wrap
test.setEngineTime(0x7FFFFF00)
local w = oxy.Timer()
test.setEngineTime(0x80000100)  -- the engine time wrapped to negative
assert(w:delta() == 0x200, w:delta())
expect_error(function() oxy.Timer.delta(oxy.Clock()) end, "bad argument #1 to 'delta' (oxy.Timer expected, got oxy.Clock)")
