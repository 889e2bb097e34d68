-- What the library would stop the process over is a Lua error instead, and
-- the next frame draws normally.
local actor = oxy.ImGuiActor()
local frame = require("/sub/frames")(actor)

-- a context made by a case, destroyed at the end
local made
local misuse = {
    {function() ImGui.End() end, 'End without Begin'},
    {function() ImGui.EndChild() end, 'EndChild without BeginChild'},
    {function() ImGui.PopStyleVar() end, 'PopStyleVar more often'},
    {function() ImGui.PushStyleVar(ImGui.StyleVar.Alpha, 1) ImGui.PopStyleVar(2) end, 'PopStyleVar more often'},
    {function() ImGui.PopStyleColor() end, 'PopStyleColor more often'},
    {function() ImGui.PopID() end, 'PopID without PushID'},
    {function() ImGui.TreePop() end, 'TreePop without'},
    {function() ImGui.PopItemWidth() end, 'PopItemWidth without'},
    {function() ImGui.PopTextWrapPos() end, 'PopTextWrapPos without'},
    {function() ImGui.PopFont() end, 'PopFont without'},
    {function() ImGui.PopButtonRepeat() end, 'without its Push'},
    {function() ImGui.EndGroup() end, 'EndGroup without'},
    {function() ImGui.EndDisabled() end, 'EndDisabled without'},
    {function() ImGui.PopClipRect() end, 'PopClipRect without'},
    {function() ImGui.EndPopup() end, 'EndPopup'},
    {function() ImGui.EndMenu() end, 'EndPopup'},
    {function() ImGui.EndCombo() end, 'EndPopup'},
    {function() ImGui.EndTooltip() end, 'EndTooltip without'},
    {function() ImGui.EndMenuBar() end, 'EndMenuBar without'},
    {function() ImGui.EndTable() end, 'outside BeginTable'},
    {function() ImGui.TableNextRow() end, 'outside BeginTable'},
    {function() ImGui.EndTabBar() end, 'EndTabBar without'},
    {function() ImGui.EndTabItem() end, 'EndTabItem without'},
    {function() ImGui.BeginTabItem('x') end, 'outside BeginTabBar'},
    {function() ImGui.EndDragDropSource() end, 'EndDragDropSource without'},
    {function() ImGui.EndDragDropTarget() end, 'EndDragDropTarget without'},
    {function() ImGui.PushStyleVar(ImGui.StyleVar.Alpha, 1, 2) end, 'holds one number'},
    {function() ImGui.PushStyleVar(ImGui.StyleVar.WindowPadding, 1) end, 'holds two numbers'},
    {function() ImGui.PushStyleVar(99, 1) end, 'out of range'},
    {function() ImGui.PushStyleColor(ImGui.Col.COUNT, 0) end, 'out of range'},
    {function() ImGui.GetColorU32(-1) end, 'out of range'},
    {function() ImGui.SetNextWindowSize(1, 1, 3) end, 'one member of ImGui.Cond'},
    {function() ImGui.IsMouseDown(5) end, 'out of range'},
    {function() ImGui.BeginTable('t', 0) end, '1 to 64 columns'},
    {function() ImGui.Begin('') end, 'needs a name'},
    {function() ImGui.Columns(0) end, 'takes 1 to 64 columns, not 0'},
    {function() ImGui.SetColumnWidth(0, 10) end, 'no columns'},
    {function() ImGui.BeginChild('c') ImGui.End() end, 'End inside a child window'},
    {function() ImGui.Begin('w') ImGui.PushID('p') ImGui.End() end, 'PushID/PopID'},
    {function() ImGui.Begin('w2') ImGui.PushStyleColor(0, 0) ImGui.End() end, 'PushStyleColor left'},
    {function() ImGui.Begin('w3') ImGui.BeginGroup() ImGui.End() end, 'BeginGroup/EndGroup'},
    {function() ImGui.NewFrame() end, 'NewFrame during a frame'},
    {function() ImGui.Begin('open') ImGui.EndFrame() end, 'windows open'},
    {function() ImGui.Begin('open') ImGui.Render() end, 'windows open'},
    {function() ImGui.DestroyContext() end, 'during its frame'},
    {function() made = ImGui.CreateContext() ImGui.SetCurrentContext(made) end, 'cannot change during a frame'},
    {function() ImGui.InvisibleButton('i', 0, 10) end, 'size that is not 0'},
    {function() ImGui.SetKeyboardFocusHere(-2) end, 'offset of -1'},
    {function() ImGui.Text('t') ImGui.BeginDragDropSource() end, 'SourceAllowNullID'},
    {function() ImGui.ImDrawList.PopClipRect() end, 'PopClipRect without'},
    {function() ImGui.ImDrawList.PopTextureID() end, 'PopTextureID without'},
    {function() ImGui.ImDrawList.ChannelsSetCurrent(1) end, 'no such channel'},
    {function() ImGui.ImDrawList.ChannelsSplit(2) ImGui.ImDrawList.ChannelsSplit(2) end, 'before ChannelsMerge'},
    {function() ImGui.ImDrawList.PrimWriteVtx(0, 0, 0, 0, 0) end, 'past the room'},
    {function() ImGui.ImDrawList.PrimReserve(6, 4) ImGui.ImDrawList.PrimRect(0, 0, 1, 1, 0)
                ImGui.ImDrawList.PrimWriteIdx(0) end, 'past the room'},
    {function() ImGui.ImDrawList.PrimUnreserve(100000, 0) end, 'more than was reserved'},
    {function() ImGui.ImDrawList.PathBezierCubicCurveTo(1, 1, 2, 2, 3, 3) end, 'path is empty'},
}

for i, case in ipairs(misuse) do
    local ok, message = true, nil
    frame(function()
        ok, message = pcall(case[1])
        -- what the failed call left open is left to the frame's recovery
        -- when the render function ends
    end)
    assert(not ok, 'case ' .. i .. ' raised no error')
    assert(message:find(case[2], 1, true), 'case ' .. i .. ': ' .. message)
    -- the next frame draws normally
    local drawn = false
    frame(function()
        ImGui.Begin('Next')
        ImGui.Text('fine')
        ImGui.ImDrawList.ChannelsSplit(2)
        ImGui.ImDrawList.ChannelsSetCurrent(1)
        ImGui.ImDrawList.AddLine(0, 0, 10, 10, 0xFFFFFFFF)
        ImGui.ImDrawList.ChannelsMerge()
        ImGui.End()
        drawn = true
    end)
    assert(drawn, 'case ' .. i .. ': the next frame')
end

-- the same misuse not caught by the script: the render function fails
actor:setRender(function() ImGui.End() end)
local ok, message = pcall(imguitest.frame, actor)
assert(not ok and message:find('End without Begin', 1, true))
actor:setRender(function() ImGui.Begin('After') ImGui.End() end)
imguitest.frame(actor)
-- a context the script made is its own to destroy
assert(made and ImGui.GetCurrentContext() ~= made)
ImGui.DestroyContext(made)
