-- The update event carries the frame's time step: the engine time since the
-- world's previous update, as seconds (getDt) and as ms (getStepMS); 0 at
-- the world's first update.
local app = oxy.getAppEvents()
local steps = {}
app:addOnUpdate(function(data, event)
    assert(data == nil)
    assert(getmetatable(event).___type == "class<oxy.UpdateEvent>", getmetatable(event).___type)
    steps[#steps + 1] = {event:getDt(), event:getStepMS()}
end)

-- engine time at each frame -> the step that frame is given, in ms
local frames = {
    {5000, 0},          -- the world's first update
    {5016, 16},
    {5050, 34},
    {5050, 0},          -- a frame whose time did not move
    {2147483647, 2147478597},
    {-2147483648, 1},   -- the 32-bit clock wraps round
}
for i, frame in ipairs(frames) do
    test.setEngineTime(frame[1])
    test.fireApp("update", 0, 0)
    assert(steps[i][2] == frame[2], ("frame %d: step %s ms, not %d"):format(i, tostring(steps[i][2]), frame[2]))
    assert(math.abs(steps[i][1] - frame[2] / 1000) < 1e-9, ("frame %d: dt %s"):format(i, tostring(steps[i][1])))
end

-- a listener added later gets the step since the previous update, not
-- since it was added
test.setEngineTime(100)
test.fireApp("update", 0, 0)
test.setEngineTime(140)
local late
app:addOnUpdate(function(_, event) late = event:getStepMS() end)
test.setEngineTime(150)
test.fireApp("update", 0, 0)
assert(late == 50, tostring(late))
