-- What a script holds of an ImGui context ends with it: a destroyed context
-- is refused by every function that takes one, the objects taken from it
-- raise "object was released" instead of reading freed memory, and the
-- frames of the living context go on. A table's sort request ends with the
-- next table or the frame; a clipper left begun ends with its frame.
local actor = oxy.ImGuiActor()
local frame = require("/sub/frames")(actor)
local drawsNormally = require("/sub/draws_normally")(frame)

local function refused(fn, expected, what)
    local ok, message = pcall(fn)
    assert(not ok, what .. ' raised no error')
    assert(message:find(expected, 1, true), what .. ': ' .. message)
end

-- destroyed twice, made current after its end
local made = ImGui.CreateContext()
local again = ImGui.GetCurrentContext()
ImGui.DestroyContext(made)
refused(function() ImGui.DestroyContext(made) end, 'ImGui: DestroyContext: the context was destroyed', 'destroyed twice')
refused(function() ImGui.SetCurrentContext(made) end, 'ImGui: SetCurrentContext: the context was destroyed',
        'made current')
drawsNormally('a destroyed context')
assert(again == nil or again ~= made)

-- the objects of a context the script made, then destroyed
local other = ImGui.CreateContext()
local current = ImGui.GetCurrentContext()
ImGui.SetCurrentContext(other)
local io, style, viewport = ImGui.GetIO(), ImGui.GetStyle(), ImGui.GetMainViewport()
local colours, atlas, handle = style.Colors, io.Fonts, ImGui.GetCurrentContext()
io.DisplaySize_x, io.DisplaySize_y = 300, 200
ImGui.NewFrame()
ImGui.Render()
assert(viewport.Size_x == 300 and #colours == ImGui.Col.COUNT and style.Alpha == 1)
ImGui.SetCurrentContext(current)
ImGui.DestroyContext(other)
local released = {
    {function() return viewport.Size_x end, 'a viewport read'},
    {function() viewport.Size_x = 1 end, 'a viewport write'},
    {function() return viewport:GetCenter() end, 'a viewport method'},
    {function() return io.DeltaTime end, 'an IO read'},
    {function() io.DeltaTime = 1 end, 'an IO write'},
    {function() return io.Fonts end, "the IO's atlas"},
    {function() return style.Alpha end, 'a style read'},
    {function() style.Alpha = 0.5 end, 'a style write'},
    {function() style:ScaleAllSizes(2) end, 'a style method'},
    {function() return colours[1] end, 'a style colour read'},
    {function() colours[1] = 'red' end, 'a style colour write'},
}
for _, case in ipairs(released) do refused(case[1], 'object was released', case[2]) end
refused(function() ImGui.StyleColorsDark(style) end, 'ImGui: StyleColorsDark: the style was released with its context',
        'a style function')
refused(function() ImGui.CreateContext(atlas) end, 'ImGui: CreateContext: the font atlas was released with its context',
        'an atlas shared')
refused(function() ImGui.SetCurrentContext(handle) end, 'ImGui: SetCurrentContext: the context was destroyed',
        'the handle GetCurrentContext gave')
frame(function() refused(function() ImGui.ShowStyleEditor(style) end, 'ImGui: ShowStyleEditor: the style was released',
                         'the style editor') end)
drawsNormally('released objects')

-- the actor's own objects stay valid while its context lives
local ownStyle
frame(function() ownStyle = ImGui.GetStyle() end)
assert(ownStyle.Alpha == 1)

-- a context sharing the atlas of one that ends gets an atlas of its own
local owner = ImGui.CreateContext()
ImGui.SetCurrentContext(owner)
local sharer = ImGui.CreateContext(ImGui.GetIO().Fonts)
ImGui.SetCurrentContext(current)
ImGui.DestroyContext(owner)
ImGui.SetCurrentContext(sharer)
ImGui.NewFrame()
ImGui.Begin('shared')
ImGui.Text('its own atlas')
ImGui.End()
ImGui.Render()
ImGui.SetCurrentContext(current)
ImGui.DestroyContext(sharer)
drawsNormally('an atlas shared')

-- a clipper begun in a context that is destroyed, or left begun by a frame
local clipper = ImGui.ImGuiListClipper()
local lost = ImGui.CreateContext()
ImGui.SetCurrentContext(lost)
ImGui.NewFrame()
clipper:Begin(10, 20)
ImGui.EndFrame()
ImGui.SetCurrentContext(current)
ImGui.DestroyContext(lost)
frame(function()
    refused(function() clipper:Step() end, 'Step before Begin or after the last step', 'a clipper of a destroyed context')
    clipper:Begin(10, 20)
end)
frame(function()
    refused(function() clipper:Step() end, 'Step before Begin or after the last step', 'a clipper of the last frame')
    clipper:Begin(3, 20)
    local shown = 0
    while clipper:Step() do shown = shown + clipper.DisplayEnd - clipper.DisplayStart end
    assert(shown == 3, shown)
end)
-- collected while begun, under another clipper
frame(function()
    local outer = ImGui.ImGuiListClipper()
    outer:Begin(10, 20)
    local inner = ImGui.ImGuiListClipper()
    inner:Begin(10, 20)
    outer = nil
    collectgarbage()
    collectgarbage()
    inner:End()
end)
drawsNormally('clippers left begun')

-- a sort request ends with the next table and with its frame
local request
frame(function()
    assert(ImGui.BeginTable('sorted', 2, ImGui.TableFlags.Sortable))
    ImGui.TableSetupColumn('a', ImGui.TableColumnFlags.DefaultSort)
    request = ImGui.TableGetSortSpecs()
    assert(request.SpecsCount == 1)
    ImGui.TableNextRow()
    if ImGui.BeginTable('inner', 1) then ImGui.EndTable() end
    refused(function() return request.SpecsCount end, 'object was released', 'a sort request after BeginTable')
    request = ImGui.TableGetSortSpecs()
    ImGui.EndTable()
end)
refused(function() return request.SpecsDirty end, 'object was released', 'a sort request after its frame')
drawsNormally('sort requests')

-- the contexts a script made and left go with its world, the current one
-- too, and the actor's own context with the actor
ImGui.CreateContext()
ImGui.SetCurrentContext(ImGui.CreateContext())
