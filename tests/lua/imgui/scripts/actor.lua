-- oxy.ImGuiActor: construction, setRender's rules, one actor at a time,
-- frames only with a render function, errors from the render function.
local actor = oxy.ImGuiActor(1, 'ignored', {})
assert(actor)
expect_error(function() oxy.ImGuiActor() end, 'an ImGuiActor exists already')

-- no render function: no frame runs
imguitest.frame(actor)
assert(ImGui.GetFrameCount() == 0)

local calls = 0
assert(actor:setRender(function() calls = calls + 1 end) == actor)
imguitest.frame(actor)
assert(calls == 1 and ImGui.GetFrameCount() == 1)
assert(actor:setRender() == actor)
imguitest.frame(actor)
assert(calls == 1)
actor:setRender(nil)
expect_error(function() actor:setRender(5) end, "bad argument #1 to 'setRender' (function expected, got number)")
expect_error(function() actor:setRender({}) end, "bad argument #1 to 'setRender' (function expected, got table)")

-- a render function set from a coroutine keeps working after it ended
local co = coroutine.create(function() actor:setRender(function() calls = calls + 10 end) end)
assert(coroutine.resume(co))
assert(coroutine.status(co) == 'dead')
imguitest.frame(actor)
assert(calls == 11)

-- an error carries the traceback while debug.traceback exists
actor:setRender(function() error('broken screen') end)
local ok, message = pcall(imguitest.frame, actor)
assert(not ok and message:find('broken screen', 1, true) and message:find('stack traceback', 1, true))
local traceback = debug.traceback
debug.traceback = nil
ok, message = pcall(imguitest.frame, actor)
debug.traceback = traceback
assert(not ok and message:find('broken screen', 1, true) and not message:find('stack traceback', 1, true))

-- after a failed frame the next one draws normally, even when the failing
-- one left a window and a style value open
actor:setRender(function()
    ImGui.Begin('Left open')
    ImGui.PushStyleVar(ImGui.StyleVar.Alpha, 0.5)
    error('in the middle')
end)
assert(not pcall(imguitest.frame, actor))
local drawn = false
actor:setRender(function()
    ImGui.Begin('Fine')
    ImGui.Text('ok')
    ImGui.End()
    drawn = true
end)
imguitest.frame(actor)
assert(drawn)

-- a frame that forgets End is closed quietly and the next one runs
actor:setRender(function() ImGui.Begin('Forgotten') end)
imguitest.frame(actor)
actor:setRender(function() ImGui.Begin('Fine') ImGui.End() end)
imguitest.frame(actor)

-- a frame a script began itself and left open does not stop the next one
ImGui.NewFrame()
ImGui.Begin('Own')
imguitest.frame(actor)

-- outside a frame, window functions refuse
expect_error(function() ImGui.Begin('x') end, 'outside a frame')
expect_error(function() ImGui.Text('x') end, 'outside a frame')

-- a destroyed actor can be followed by a new one with a fresh context
actor:destroy()
actor = nil
collectgarbage()
collectgarbage()
local again = oxy.ImGuiActor()
again:setRender(function() end)
imguitest.frame(again)
assert(ImGui.GetFrameCount() == 1)
