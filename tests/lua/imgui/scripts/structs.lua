-- The struct classes: IO, style and its colour view, viewport, vectors and
-- the list clipper.
local actor = oxy.ImGuiActor()
local io = ImGui.GetIO()
local style = ImGui.GetStyle()

-- integer, float and boolean properties
io.ConfigFlags = 2.0
assert(io.ConfigFlags == 2)
io.ConfigFlags = 2 ^ 32 + 7
assert(io.ConfigFlags == 7)
expect_error(function() io.ConfigFlags = 2.5 end, 'number has no integer representation')
io.MouseDragThreshold = 0.1
assert(io.MouseDragThreshold ~= 0.1 and math.abs(io.MouseDragThreshold - 0.1) < 1e-7)
io.MouseDrawCursor = 0
assert(io.MouseDrawCursor == true)
io.MouseDrawCursor = nil
assert(io.MouseDrawCursor == false)
expect_error(function() io.Fonts = 1 end, "is read-only")
assert(io.Fonts ~= nil)
assert(ImGui.GetIO() ~= io)
ImGui.GetIO().KeyRepeatRate = 0.25
assert(io.KeyRepeatRate == 0.25)

-- vectors: a copy, written back whole or by component
local padding = style.WindowPadding
padding.x = 99
assert(style.WindowPadding_x ~= 99)
style.WindowPadding = padding
assert(style.WindowPadding_x == 99)
style.WindowPadding_y = 3
assert(style.WindowPadding.y == 3)
expect_error(function() style.WindowPadding = {1, 2} end, 'expect userdata, got table')
expect_error(function() style.WindowPadding = 5 end, 'expect userdata, got number')
assert(style.WindowPadding_x == 99)

-- the colour view; channels of a colour as bytes red, green, blue, alpha
local function rgba(colour)
    local w = colour:getRGBA()
    return w & 255, (w >> 8) & 255, (w >> 16) & 255, (w >> 24) & 255
end
local colors = style.Colors
assert(#colors == ImGui.Col.COUNT)
assert(colors[ImGui.Col.COUNT - 1] ~= nil and colors[ImGui.Col.COUNT] == nil and colors[-1] == nil)
colors[ImGui.Col.COUNT] = 'red'
colors[-1] = 'red'
expect_error(function() return colors.Text end, 'number expected')
local c = oxy.Color(0x8040FFFF)
colors[ImGui.Col.Text] = c
local r, g, b, a = rgba(style.Colors[ImGui.Col.Text])
assert(r == 128 and g == 64 and b == 255 and a == 255, r)
colors[2 ^ 32 + 3] = 0x102030FF
r, g, b, a = rgba(colors[3])
assert(r == 16 and g == 32 and b == 48 and a == 255)
colors[4] = nil
r, g, b, a = rgba(colors[4])
assert(r == 255 and g == 255 and a == 255)
colors[4] = 'no such colour'
r, g, b, a = rgba(colors[4])
assert(r == 0 and g == 0 and a == 255)
for byte = 0, 255 do
    colors[5] = byte * 0x1000000 + 255
    assert(rgba(colors[5]) == byte)
end
expect_error(function() style.Colors = colors end, 'is read-only')

style:ScaleAllSizes(2)
assert(style.WindowPadding_y == 6)

-- the viewport and its centres
local viewport = ImGui.GetMainViewport()
viewport.Pos_x, viewport.Pos_y, viewport.Size_x, viewport.Size_y = 10, 20, 100, 50
local x, y = viewport:GetCenter()
assert(x == 60 and y == 45)

-- the clipper over 1000 rows draws only what is visible
local rows = 0
local clipper = ImGui.ImGuiListClipper('ignored')
assert(clipper ~= ImGui.ImGuiListClipper())
actor:setRender(function()
    ImGui.SetNextWindowSize(200, 200)
    ImGui.Begin('List')
    clipper:Begin(1000)
    while clipper:Step() do
        for i = clipper.DisplayStart, clipper.DisplayEnd - 1 do
            ImGui.Text('row %d', i)
            rows = rows + 1
        end
    end
    clipper:End()
    ImGui.End()
end)
imguitest.frame(actor)
imguitest.frame(actor)
assert(rows > 0 and rows < 100, rows)
expect_error(function() clipper:Step() end, 'outside a frame')
-- a clipper dropped half-way is ended, not left to the library's assertion
actor:setRender(function()
    ImGui.Begin('List')
    local dropped = ImGui.ImGuiListClipper()
    dropped:Begin(10)
    dropped = nil
    collectgarbage()
    ImGui.End()
end)
imguitest.frame(actor)

-- a style number that is not finite is the default style's at the next
-- frame (the library would index its table of circle segments by it)
style.WindowRounding, style.PopupRounding, style.FramePadding_y = 0 / 0, math.huge, -math.huge
local drawn = false
actor:setRender(function()
    ImGui.Begin('Styled')
    ImGui.Button('b')
    ImGui.OpenPopup('p')
    if ImGui.BeginPopup('p') then ImGui.Text('p') ImGui.EndPopup() end
    ImGui.End()
    drawn = true
end)
imguitest.frame(actor)
assert(drawn)
for _, name in ipairs({'WindowRounding', 'PopupRounding', 'FramePadding_y'}) do
    assert(style[name] == style[name] and math.abs(style[name]) < math.huge, name)
end

-- the same of the IO's numbers; keyboard navigation without the space key
-- mapped (a context the script made) is left off
io.FontGlobalScale, io.KeyRepeatRate, io.DisplayFramebufferScale_x = 0 / 0, math.huge, 0 / 0
drawn = false
imguitest.frame(actor)
assert(drawn and io.FontGlobalScale == 1 and io.KeyRepeatRate < math.huge)
local own = ImGui.GetCurrentContext()
local made = ImGui.CreateContext()
ImGui.SetCurrentContext(made)
ImGui.GetIO().ConfigFlags = ImGui.ConfigFlags.NavEnableKeyboard
ImGui.NewFrame()
assert(ImGui.GetIO().ConfigFlags & ImGui.ConfigFlags.NavEnableKeyboard == 0)
ImGui.Render()
ImGui.SetCurrentContext(own)
ImGui.DestroyContext(made)
