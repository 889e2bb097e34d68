-- A context keeps every window it was given, and a focus order of 16 bits:
-- Begin of a new window past 4096 raises instead of the library's
-- assertion at 32,768; the windows it keeps, and child windows, still draw.
local actor = oxy.ImGuiActor()
local frame = require("/sub/frames")(actor)

local ok, message
frame(function()
    ok, message = pcall(function()
        for i = 1, 32768 do
            ImGui.Begin('w' .. i)
            ImGui.Text('x')
            ImGui.End()
        end
    end)
end)
assert(not ok, 'the 32,768 windows were taken')
assert(message:find('ImGui: Begin: a context keeps at most 4096 windows', 1, true), message)

-- the windows begun before, and children in them, are drawn in the next frame
local drawn = false
frame(function()
    ImGui.Begin('w1')
    ImGui.BeginChild('inside', 100, 50)
    ImGui.Text('x')
    ImGui.EndChild()
    ImGui.End()
    ImGui.Begin('w4000')
    ImGui.End()
    drawn = true
end)
assert(drawn)
-- a new one stays refused
frame(function() ok, message = pcall(ImGui.Begin, 'another') end)
assert(not ok and message:find('at most 4096 windows', 1, true), message)
