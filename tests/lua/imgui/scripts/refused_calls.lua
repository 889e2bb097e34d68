-- Calls the library would stop the process over (an assertion, a signal,
-- undefined behaviour, memory or time without end) raise a Lua error that
-- names the call, or do what their row says; the next frame draws normally.
local actor = oxy.ImGuiActor()
local frame = require("/sub/frames")(actor)
local drawsNormally = require("/sub/draws_normally")(frame)

local huge = string.rep('w', 1 << 20)
local function inWindow(fn)
    return function()
        ImGui.SetNextWindowSize(500, 400, ImGui.Cond.Always)
        ImGui.Begin('Cases')
        return fn()
    end
end

-- {call, the error's text}; a third field instead of the text checks what a
-- call that is taken returned
local cases = {
    -- flags and mouse buttons out of the library's range
    {function() ImGui.IsWindowHovered(-1) end, 'ImGui: IsWindowHovered: HoveredFlags.AllowWhenOverlapped'},
    {function() ImGui.IsWindowHovered(ImGui.HoveredFlags.AllowWhenDisabled) end,
     'ImGui: IsWindowHovered: HoveredFlags.AllowWhenOverlapped'},
    {function() ImGui.Button('b') ImGui.OpenPopupOnItemClick(nil, -1) end,
     "ImGui: OpenPopupOnItemClick: the popup flags' mouse button (their lowest bits) is 0 to 4, got flags -1"},
    {function() ImGui.Button('b') ImGui.BeginPopupContextItem('p', -1) end,
     "ImGui: BeginPopupContextItem: the popup flags' mouse button"},
    {function() ImGui.BeginPopupContextWindow('p', -1) end, "ImGui: BeginPopupContextWindow: the popup flags' mouse button"},
    {function() ImGui.BeginPopupContextVoid('p', 5) end, "ImGui: BeginPopupContextVoid: the popup flags' mouse button"},
    {function() ImGui.OpenPopup('p', 2^31) end, "ImGui: OpenPopup: the popup flags' mouse button"},
    {function() ImGui.IsPopupOpen('p', ImGui.PopupFlags.AnyPopupLevel) end,
     'ImGui: IsPopupOpen: PopupFlags.AnyPopupLevel with a string id needs PopupFlags.AnyPopupId'},
    {function() ImGui.ShowFontSelector('') end, 'ImGui: ShowFontSelector: an empty label at the root of a window'},
    {function() ImGui.ShowStyleSelector('') end, 'ImGui: ShowStyleSelector: an empty label at the root of a window'},

    -- ends and pops out of order, or in another window than their begin
    {inWindow(function() ImGui.BeginChild('c') ImGui.EndListBox() end), 'ImGui: EndListBox: no BeginListBox is open'},
    {inWindow(function() assert(ImGui.BeginListBox('l')) ImGui.EndChild() end),
     'ImGui: EndChild: the window is a list box: EndListBox ends it'},
    {inWindow(function() ImGui.BeginGroup() ImGui.BeginChild('c') ImGui.EndGroup() end),
     "ImGui: EndGroup: BeginGroup was called in window 'Cases', not in the current window 'Cases/c_"},
    {inWindow(function() ImGui.BeginGroup() assert(ImGui.BeginTable('t', 2)) ImGui.TableNextColumn() ImGui.EndGroup() end),
     'ImGui: EndGroup: BeginTable is still open: EndTable first'},
    {inWindow(function() assert(ImGui.BeginTable('t', 2)) ImGui.TableNextColumn() ImGui.BeginGroup() ImGui.EndTable() end),
     'ImGui: EndTable: BeginGroup is still open: EndGroup first'},
    -- a scrolling table's end ends its own child window
    {inWindow(function()
         assert(ImGui.BeginTable('t', 2, ImGui.TableFlags.ScrollY))
         ImGui.TableNextRow()
         ImGui.BeginDisabled()
         ImGui.EndTable()
     end), 'ImGui: EndTable: BeginDisabled/EndDisabled calls do not match'},
    {inWindow(function()
         assert(ImGui.BeginTable('t', 2, ImGui.TableFlags.ScrollY))
         ImGui.PushStyleColor(ImGui.Col.Text, 0xFFFFFFFF)
         ImGui.EndTable()
     end), 'ImGui: EndTable: PushStyleColor left without PopStyleColor'},
    {inWindow(function() ImGui.PushID('x') assert(ImGui.BeginTabBar('t')) ImGui.PopID() end),
     "ImGui: PopID: the id on top is BeginTabBar's own: EndTabBar takes it off"},
    {inWindow(function()
         assert(ImGui.BeginTabBar('t'))
         ImGui.PopID()
         ImGui.End()
         ImGui.Begin('Other')
         ImGui.EndTabBar()
     end), "ImGui: PopID: the id on top is BeginTabBar's own"},
    {inWindow(function() assert(ImGui.BeginTabBar('t')) ImGui.TreePop() end), "ImGui: TreePop without an open tree node"},
    {inWindow(function() assert(ImGui.BeginTabBar('t')) ImGui.TreePush('n') ImGui.PopID() ImGui.TreePop() end),
     "ImGui: TreePop: the id on top is BeginTabBar's own"},
    {inWindow(function() assert(ImGui.BeginTabBar('t')) ImGui.TreePush('n') ImGui.EndTabBar() end),
     'ImGui: EndTabBar: an id pushed inside BeginTabBar is still on the stack'},
    {inWindow(function() assert(ImGui.BeginTabBar('t')) ImGui.End() end),
     'ImGui: End: BeginTabBar in this window is still open: EndTabBar first'},
    {inWindow(function() ImGui.BeginGroup() ImGui.End() end), 'ImGui: BeginGroup/EndGroup calls do not match'},
    {inWindow(function() assert(ImGui.BeginTabBar('t')) ImGui.Begin('Other') ImGui.EndTabBar() end),
     "ImGui: EndTabBar: BeginTabBar was called in window 'Cases', not in the current window 'Other'"},
    {function()
         ImGui.OpenPopup('modal')
         if ImGui.BeginPopupModal('modal') then ImGui.EndPopup() end
         ImGui.Begin('Appearing with the modal')
     end, 'ImGui: Begin: a new window cannot appear in the frame a modal popup first opens'},
    {function()
         ImGui.OpenPopup('modal 2')
         if ImGui.BeginPopupModal('modal 2') then ImGui.EndPopup() end
         ImGui.BeginMainMenuBar()
     end, 'ImGui: BeginMainMenuBar: a new window cannot appear in the frame a modal popup first opens'},
    {function()
         ImGui.OpenPopup('closing')
         assert(ImGui.BeginPopup('closing'))
         ImGui.CloseCurrentPopup()
         ImGui.GetMousePosOnOpeningCurrentPopup()
     end, 'ImGui: GetMousePosOnOpeningCurrentPopup: the current popup was closed (CloseCurrentPopup): ask before'},
    -- one window to a name: a popup's and another kind's may not share it
    {function() ImGui.OpenPopup('') ImGui.BeginPopupModal('') end, 'ImGui: BeginPopupModal: a window needs a name'},
    {function() ImGui.Begin('Plain') ImGui.End() ImGui.BeginPopupModal('Plain') end,
     'ImGui: BeginPopupModal: a window of this name exists that is not a modal popup: give the popup another name'},
    {function() ImGui.OpenPopup('Shared') if ImGui.BeginPopupModal('Shared') then ImGui.EndPopup() end ImGui.Begin('Shared') end,
     'ImGui: Begin: a modal popup of this name exists: give the window another name'},
    {function() ImGui.BeginMainMenuBar() ImGui.BeginMainMenuBar() end,
     'ImGui: BeginMainMenuBar: the main menu bar was begun in this frame already: once a frame'},
    {function() ImGui.BeginMainMenuBar() ImGui.EndMainMenuBar() ImGui.BeginMainMenuBar() end,
     'ImGui: BeginMainMenuBar: the main menu bar was begun in this frame already'},
    {function() ImGui.Begin('Bar', nil, ImGui.WindowFlags.MenuBar) ImGui.BeginMenuBar() ImGui.BeginMenuBar() end,
     "ImGui: BeginMenuBar inside the window's menu bar: EndMenuBar first"},

    -- a window begun again inside itself: its inner Begin's End is checked
    -- against what that Begin found
    {function() ImGui.BeginTooltip() ImGui.BeginDisabled() ImGui.BeginTooltip() ImGui.EndDisabled() end,
     "ImGui: EndDisabled: BeginDisabled was called before the window '##Tooltip_00' was begun again inside itself: " ..
     "End that Begin first"},
    {inWindow(function() ImGui.BeginGroup() ImGui.Begin('Cases') ImGui.EndGroup() end),
     "ImGui: EndGroup: BeginGroup was called before the window 'Cases' was begun again inside itself"},

    -- taken: a scrolling table's outer window begun again inside the table,
    -- all left to the frame's recovery
    {inWindow(function() assert(ImGui.BeginTable('t', 2, ImGui.TableFlags.ScrollY)) ImGui.Begin('Cases') end), nil,
     function() return true end},
    {function() ImGui.BeginTooltip() assert(ImGui.BeginTable('t', 2, ImGui.TableFlags.ScrollY)) ImGui.BeginTooltip() end,
     nil, function() return true end},

    -- pops that took another scope's entry, and the frame's end then aborted
    {function() ImGui.BeginDisabled() ImGui.PopButtonRepeat() end,
     'ImGui: PopButtonRepeat: BeginDisabled is still open: EndDisabled first'},
    {function() ImGui.PushButtonRepeat(true) ImGui.BeginDisabled() ImGui.PopAllowKeyboardFocus() end,
     'ImGui: PopAllowKeyboardFocus: BeginDisabled is still open'},
    {function() ImGui.BeginDisabled() ImGui.PushAllowKeyboardFocus(false) ImGui.EndDisabled() end,
     'ImGui: EndDisabled: PushButtonRepeat or PushAllowKeyboardFocus is still open: its Pop first'},
    {inWindow(function() ImGui.BeginDisabled() ImGui.BeginChild('c') ImGui.EndDisabled() end),
     "ImGui: EndDisabled: BeginDisabled was called in window 'Cases'"},
    {inWindow(function()
         ImGui.PushClipRect(0, 0, 100, 100, true)
         ImGui.BeginChild('a') ImGui.BeginChild('b')
         ImGui.ImDrawList.PushClipRect(0, 0, 50, 50) ImGui.ImDrawList.PushClipRect(0, 0, 50, 50)
         ImGui.PopClipRect()
     end), 'ImGui: PopClipRect: ImDrawList.PushClipRect is still open: ImDrawList.PopClipRect first'},
    {inWindow(function() ImGui.ImDrawList.PushClipRect(0, 0, 50, 50) ImGui.BeginChild('a') ImGui.PopClipRect() end),
     'ImGui: PopClipRect without PushClipRect'},
    -- a tab is an item of the window its tab bar draws in
    {function() ImGui.Begin('c') ImGui.BeginTabBar('t', 1 << 20) ImGui.BeginTabItem('c') end,
     'ImGui: BeginTabBar: the tab bar flags are those of ImGui.TabBarFlags'},
    {inWindow(function() assert(ImGui.BeginTabBar('')) ImGui.BeginTabItem('') end),
     'ImGui: BeginTabItem: an empty label at the root of a window'},
    {inWindow(function() assert(ImGui.BeginTabBar('t')) ImGui.Begin('Other') ImGui.TabItemButton('') end),
     'ImGui: TabItemButton: an empty label at the root of a window'},
    -- a child window is an item of its parent, which no item's id may be
    {inWindow(function() ImGui.BeginChild('') end), 'ImGui: BeginChild: an empty label at the root of a window'},
    {inWindow(function() ImGui.BeginChild_4(ImGui.GetID('')) end),
     "ImGui: BeginChild_4: a child window's id may not be its parent window's own"},
    {inWindow(function() ImGui.BeginChildFrame(ImGui.GetID(''), 50, 50) end),
     "ImGui: BeginChildFrame: a child window's id may not be its parent window's own"},
    -- the library draws text with the font's texture only
    {inWindow(function() ImGui.ImDrawList.PushTextureID(7) ImGui.BeginMenu('menu') end),
     "ImGui: BeginMenu: ImDrawList.PushTextureID is in effect, and ImGui draws its text with the font's texture: " ..
     "PopTextureID first"},
    {inWindow(function() ImGui.ImDrawList.PushTextureID(7) ImGui.ImDrawList.AddText(0, 0, 0xFFFFFFFF, 'text') end),
     "ImGui: AddText: text is drawn with the font's texture: PopTextureID first"},
    {inWindow(function()
         ImGui.ImDrawList.PushTextureID(7)
         ImGui.ImDrawList.AddRectFilled(0, 0, 10, 10, 0xFFFFFFFF)
         ImGui.ImDrawList.PopTextureID()
         ImGui.Text('after')
     end), nil, function() return true end},
    -- what the columns and the menu bar pushed is theirs to pop
    {inWindow(function() ImGui.Columns(2) ImGui.PopItemWidth() end), 'ImGui: PopItemWidth: no PushItemWidth is open'},
    {function() ImGui.Begin('Bar', nil, ImGui.WindowFlags.MenuBar) assert(ImGui.BeginMenuBar()) ImGui.PopID() end,
     "ImGui: PopID: the id on top is BeginMenuBar's own: EndMenuBar takes it off"},
    {function() assert(ImGui.BeginMainMenuBar()) ImGui.TreePush('n') ImGui.EndMainMenuBar() end,
     'ImGui: EndMainMenuBar: an id pushed inside BeginMenuBar is still on the stack'},
    -- the draw list's internal resets empty stacks that others still pop
    {inWindow(function() ImGui.Columns(2) ImGui.ImDrawList._ResetForNewFrame() end),
     'ImGui: _ResetForNewFrame: the list is in use'},
    {inWindow(function() ImGui.PushClipRect(0, 0, 10, 10, true) ImGui.ImDrawList._ClearFreeMemory() end),
     'ImGui: _ClearFreeMemory: the list is in use'},
    -- the columns' and a table's own clip rectangles are not the script's
    {inWindow(function() ImGui.BeginChild('a') ImGui.BeginChild('b') ImGui.Columns(2) ImGui.PopClipRect() end),
     'ImGui: PopClipRect: no PushClipRect is open'},
    {inWindow(function()
         ImGui.BeginChild('a')
         assert(ImGui.BeginTable('t', 2))
         ImGui.TableNextColumn()
         ImGui.ImDrawList.PopClipRect()
     end), 'ImGui: PopClipRect: no ImDrawList.PushClipRect is open'},
    {inWindow(function() ImGui.BeginChild('a') ImGui.PushClipRect(0, 0, 50, 50, true) ImGui.EndChild() end),
     'ImGui: EndChild: PushClipRect in this window is still open: PopClipRect first'},
    {inWindow(function() ImGui.ImDrawList.PushClipRectFullScreen() ImGui.End() end),
     'ImGui: End: ImDrawList.PushClipRect in this window is still open'},

    {function() ImGui.BeginCombo('c', 'preview', 1 << 20) end, 'ImGui: BeginCombo: the combo flags are those of ImGui.ComboFlags'},
    {inWindow(function() ImGui.ImDrawList.PathRect(0, 0, 10, 10, 4, 0x10 | 0x01) end),
     'ImGui: PathRect: the corner flags are -1, the old ones of 1 to 15, or RoundCorners bits of 16 and up'},
    {inWindow(function() ImGui.ImDrawList.AddRectFilled(0, 0, 10, 10, 0xFFFFFFFF, 4, 0x21) end),
     'ImGui: AddRectFilled: the corner flags are -1'},
    -- taken: the old corner flags alone, and all corners as -1
    {inWindow(function()
         ImGui.ImDrawList.AddRect(0, 0, 10, 10, 0xFFFFFFFF, 4, 5)
         ImGui.ImDrawList.AddRectFilled(0, 0, 10, 10, 0xFFFFFFFF, 4, -1)
         ImGui.ImDrawList.PathRect(0, 0, 10, 10, 4, 0x30)  -- the top corners
         ImGui.ImDrawList.PathClear()
     end), nil, function() return true end},

    -- sizes the library allocates or indexes by
    {inWindow(function() ImGui.ImDrawList.ChannelsSplit(2^31) end), 'ImGui: ChannelsSplit takes 1 to 1024 channels, not 2147483647'},
    {inWindow(function() return ImGui.ImDrawList._CalcCircleAutoSegmentCount(2^31) end),
     'ImGui: _CalcCircleAutoSegmentCount: a radius or rounding is a number up to 1000000'},
    {inWindow(function() ImGui.ImDrawList.AddCircle(50, 50, 2^31, 0xFFFFFFFF) end), 'ImGui: AddCircle: a radius or rounding'},
    {inWindow(function() ImGui.ImDrawList.AddRect(0, 0, 10, 10, 0xFFFFFFFF, 0 / 0) end), 'ImGui: AddRect: a radius or rounding'},
    {inWindow(function() ImGui.ImDrawList.PathRect(0 / 0, 0, 10, 10) end), 'ImGui: PathRect: a position or size is a finite number'},
    {inWindow(function() ImGui.ColorButton('c', 0xFF0000FF, 0, 0 / 0, 10) end),
     'ImGui: ColorButton: a position or size is a finite number'},
    {inWindow(function() ImGui.SetCursorPosX(1 / 0) end), 'ImGui: SetCursorPosX: a position or size is a finite number'},
    {inWindow(function() ImGui.ImDrawList._PathArcToFastEx(50, 50, 10, math.mininteger, math.maxinteger, 0) end),
     'ImGui: _PathArcToFastEx: the samples are from -1000000 to 1000000'},
    {inWindow(function() ImGui.ImDrawList._PathArcToFastEx(50, 50, 10, 0, 30000, 0) end),
     'ImGui: _PathArcToFastEx: a shape of more than 20000 points'},
    {inWindow(function() ImGui.ImDrawList.PathArcToFast(50, 50, 10, 0, 2^31) end),
     'ImGui: PathArcToFast: the angles are twelfths of a circle from -1000000 to 1000000'},
    {inWindow(function() ImGui.ImDrawList.PathArcTo(50, 50, 10, 0, 2^31) end),
     'ImGui: PathArcTo: the angles are numbers from -1000000 to 1000000'},
    {inWindow(function() ImGui.ImDrawList.PathArcTo(50, 50, 10, 0, 1e5) end), 'ImGui: PathArcTo: a shape of more than 20000 points'},
    {inWindow(function() ImGui.ImDrawList._PathArcToFastEx(50, 50, 10, 2^31 - 10, 2^31, 1) end),
     'ImGui: _PathArcToFastEx: the samples are from -1000000 to 1000000'},
    {inWindow(function() ImGui.InvisibleButton('i', 10, 10, -1) end),
     'ImGui: InvisibleButton: the button flags are those of ImGui.ButtonFlags (the mouse buttons)'},
    {inWindow(function() ImGui.ImDrawList._PathArcToN(50, 50, 10, 0, 3, 2^31) end),
     'ImGui: _PathArcToN: a shape of more than 20000 points'},
    {function() ImGui.PushStyleVar(ImGui.StyleVar.WindowRounding, 2^31) end,
     'ImGui: PushStyleVar: a style variable is a number from -1000000 to 1000000'},
    {function() ImGui.GetStyle():ScaleAllSizes(1e300) end, 'ImGui: ImGuiStyle:ScaleAllSizes: the factor is a number from 0 to 100'},
    -- End of a clipper that is not begun, whatever its fields say
    {inWindow(function()
         local clipper = ImGui.ImGuiListClipper()
         clipper.ItemsCount, clipper.DisplayStart, clipper.DisplayEnd = 10, 0, 5
         clipper:End()
         return clipper.ItemsCount
     end), nil, function(count) return count == -1 end},
    -- the viewport's geometry makes the frame's clip rectangles
    {function() ImGui.GetMainViewport().Size_x = -1 end,
     'ImGui: ImGuiViewport: a position is a number within -1000000 and 1000000, a size one within 0 and 1000000'},
    {function() ImGui.GetMainViewport().Pos_y = 0 / 0 end, 'ImGui: ImGuiViewport: a position is a number'},
    {function()
         local viewport = ImGui.GetMainViewport()
         local size = viewport.WorkSize
         size.x = 1 / 0
         viewport.WorkSize = size
     end, 'ImGui: ImGuiViewport: a position is a number'},
    -- a style or IO number the library cannot take is the default's at
    -- once, so that what the same frame draws with it holds
    {inWindow(function()
         local style, io = ImGui.GetStyle(), ImGui.GetIO()
         local padding = style.FramePadding
         padding.x = 1 / 0
         style.FrameRounding, style.WindowRounding, style.FramePadding = 1e30, 0 / 0, padding
         io.FontGlobalScale = 1e30
         ImGui.Button('wide', 2^33, 20)
         ImGui.Begin('Rounded')
         ImGui.Checkbox('check', true)
         ImGui.End()
         local result = {style.FrameRounding, style.WindowRounding, style.FramePadding_x, style.FramePadding_y,
                         io.FontGlobalScale}
         style.FrameRounding, style.FramePadding_y = 0, 3
         return table.unpack(result)
     end), nil, function(frame, window, padX, padY, scale)
         return frame == 0 and window == 0 and padX == 4 and padY == 3 and scale == 1
     end},
    {inWindow(function() ImGui.SetWindowFontScale(2^31) end), 'ImGui: SetWindowFontScale: the scale is at most 100'},
    {inWindow(function() ImGui.Columns(2^31) end), 'ImGui: Columns takes 1 to 64 columns, not 2147483647'},
    {inWindow(function() ImGui.Columns(2^22) end), 'ImGui: Columns takes 1 to 64 columns, not 4194304'},
    {inWindow(function() ImGui.TextWrapped(huge) end),
     'ImGui: TextWrapped: a wrapped text draws at most 16000 characters: show a longer one in parts'},
    {inWindow(function() ImGui.TextWrapped(string.rep(string.rep('w', 100) .. '\n', 161)) end),
     'ImGui: TextWrapped: a wrapped text draws at most 16000 characters'},
    {inWindow(function() ImGui.PushTextWrapPos(200) ImGui.TextUnformatted(huge) end),
     'ImGui: TextUnformatted: a wrapped text draws at most 16000 characters'},
    {inWindow(function() ImGui.PushTextWrapPos(200) ImGui.Text('%s', huge) end), 'ImGui: Text: a wrapped text'},
    -- taken: a long text drawn without wrapping, and wrapped ones of 16000
    -- characters (blanks and line breaks draw none)
    {inWindow(function()
         ImGui.Text(huge)
         ImGui.TextWrapped(string.rep('word ', 4000))
         ImGui.TextWrapped(string.rep(string.rep('w', 100) .. '\n', 160))
         return ImGui.GetItemRectSize()
     end), nil, function(w, h) return w > 0 and h > 1000 end},

    -- taken: the cursor moved in a table before its first row, the table
    -- ended by the script and by the frame's recovery
    {inWindow(function() assert(ImGui.BeginTable('t', 2)) ImGui.SetCursorPosY(500) ImGui.EndTable() end), nil,
     function() return true end},
    {inWindow(function() assert(ImGui.BeginTable('t', 2)) ImGui.SetCursorPosY(500) end), nil, function() return true end},
    -- legacy columns begun at a table's top, before its first row, are the
    -- table's: its end refuses them, the frame's recovery ends them
    {inWindow(function() assert(ImGui.BeginTable('t', 2)) ImGui.Columns(2) ImGui.EndTable() end),
     'ImGui: EndTable: Columns begun in the table are still open: Columns(1) first'},
    {inWindow(function() assert(ImGui.BeginTable('t', 2)) ImGui.Columns(2) end), nil, function() return true end},
    -- a row's height makes the table's
    {inWindow(function() assert(ImGui.BeginTable('t', 2)) ImGui.TableNextRow(0, 0 / 0) ImGui.EndTable() end),
     'ImGui: TableNextRow: a position or size is a finite number'},
    -- the library lays out no table whose columns are all hidden or disabled
    {inWindow(function() assert(ImGui.BeginTable('t', 1)) ImGui.TableSetupColumn('c', ImGui.TableColumnFlags.Disabled) end),
     "ImGui: TableSetupColumn: the table's other columns are hidden or disabled: one column stays shown"},
    {inWindow(function()
         assert(ImGui.BeginTable('hidden at first', 2, ImGui.TableFlags.Hideable))
         ImGui.TableSetupColumn('a', ImGui.TableColumnFlags.Disabled)
         ImGui.TableSetupColumn('b', ImGui.TableColumnFlags.DefaultHide)
     end), "ImGui: TableSetupColumn: the table's other columns are hidden or disabled"},
    {inWindow(function()
         assert(ImGui.BeginTable('t', 2, ImGui.TableFlags.Hideable))
         ImGui.TableNextRow()
         ImGui.TableSetColumnEnabled(0, false)
         ImGui.TableSetColumnEnabled(1, false)
         ImGui.EndTable()
         assert(ImGui.BeginTable('t', 2, ImGui.TableFlags.Hideable))
         ImGui.TableNextRow()
     end), "ImGui: TableSetColumnEnabled: the table's other columns are hidden or disabled"},

    -- numbers whose conversion was undefined
    {function() return ImGui.Combo('c', 2^31, {'a'}) end, nil,
     function(changed, current) return changed == false and current == 2^31 end},
    {function() return ImGui.Combo('c', math.mininteger, {'a'}) end, nil,
     function(changed, current) return changed == false and current == -2^31 + 1 end},
    {function() ImGui.SetNextItemOpen(true, math.mininteger) end,
     'ImGui: SetNextItemOpen: a condition is one member of ImGui.Cond, got -2147483648'},
    {function() ImGui.SetNextWindowPos(1, 1, math.mininteger) end, 'ImGui: SetNextWindowPos: a condition is one member'},
    {function() ImGui.SetNextWindowSize(1, 1, math.maxinteger) end, 'ImGui: SetNextWindowSize: a condition is one member'},
    {function() ImGui.SetNextWindowCollapsed(true, 16) end, 'ImGui: SetNextWindowCollapsed: a condition is one member'},
    {function() ImGui.SetWindowPos(1, 1, math.mininteger) end, 'ImGui: SetWindowPos: a condition is one member'},
    {function() ImGui.SetWindowSize(1, 1, -1) end, 'ImGui: SetWindowSize: a condition is one member'},
    {function() ImGui.SetWindowCollapsed(false, math.mininteger) end, 'ImGui: SetWindowCollapsed: a condition is one member'},
    {function() ImGui.SetWindowPos_3('w', 1, 1, math.mininteger) end, 'ImGui: SetWindowPos_3: a condition is one member'},
    {function() ImGui.SetWindowSize_3('w', 1, 1, math.mininteger) end, 'ImGui: SetWindowSize_3: a condition is one member'},
    {function() ImGui.SetWindowCollapsed_3('w', true, math.mininteger) end,
     'ImGui: SetWindowCollapsed_3: a condition is one member'},
    {inWindow(function()
         local clipper = ImGui.ImGuiListClipper()
         clipper:Begin(10)
         clipper:ForceDisplayRangeByIndices(2^31, 2^31 + 1)
         local shown = 0
         while clipper:Step() do shown = shown + clipper.DisplayEnd - clipper.DisplayStart
             for i = clipper.DisplayStart, clipper.DisplayEnd - 1 do ImGui.Text('row') end
         end
         return shown
     end), nil, function(shown) return shown >= 1 and shown <= 10 end},
}

for i, case in ipairs(cases) do
    local results
    frame(function() results = table.pack(pcall(case[1])) end)
    local ok, message = results[1], results[2]
    if case[2] then
        assert(not ok, 'case ' .. i .. ' (' .. case[2] .. ') raised no error')
        assert(message:find(case[2], 1, true), 'case ' .. i .. ': ' .. message)
    else
        assert(ok, 'case ' .. i .. ': ' .. tostring(message))
        assert(case[3](table.unpack(results, 2, results.n)), 'case ' .. i .. ': what it returned')
    end
    drawsNormally('case ' .. i)
end

-- a correct order of the same scopes is taken: list boxes, groups, tab
-- bars and item flags within disabled blocks, clip rectangles in children
frame(function()
    ImGui.Begin('Fine', nil, ImGui.WindowFlags.MenuBar)
    if ImGui.BeginMenuBar() then ImGui.EndMenuBar() end
    ImGui.BeginGroup()
    if ImGui.BeginListBox('list') then ImGui.Text('item') ImGui.EndListBox() end
    ImGui.EndGroup()
    ImGui.BeginDisabled()
    ImGui.PushButtonRepeat(true)
    ImGui.Button('repeat')
    ImGui.PopButtonRepeat()
    ImGui.EndDisabled()
    ImGui.PushButtonRepeat(true)
    ImGui.BeginChild('child', 100, 60)
    ImGui.PushClipRect(0, 0, 50, 50, true)
    ImGui.ImDrawList.PushClipRect(0, 0, 40, 40)
    ImGui.ImDrawList.PopClipRect()
    ImGui.PopClipRect()
    ImGui.PopButtonRepeat()  -- item flags may be popped in another window
    ImGui.EndChild()
    if ImGui.BeginTabBar('tabs') then
        ImGui.PushID('inside')
        ImGui.PopID()
        ImGui.EndTabBar()
    end
    ImGui.End()
    if ImGui.BeginMainMenuBar() then ImGui.EndMainMenuBar() end
end)
-- and the main menu bar again in the next frame
frame(function() if ImGui.BeginMainMenuBar() then ImGui.EndMainMenuBar() end end)

-- the item's hover test reaches the library's check of its flags only over
-- the item: the pointer is moved onto a button first
local function hoverFrame(fn)
    frame(function()
        ImGui.SetNextWindowPos(0, 0, ImGui.Cond.Always)
        ImGui.SetNextWindowSize(300, 200, ImGui.Cond.Always)
        ImGui.Begin('Hover')
        ImGui.Button('under the pointer', 200, 100)
        fn()
        ImGui.End()
    end)
end
hoverFrame(function() end)
imguitest.event('move', 50, 50)
local hovered, ok, message = false, nil, nil
for _ = 1, 5 do
    hoverFrame(function()
        hovered = ImGui.IsItemHovered()
        ok, message = pcall(ImGui.IsItemHovered, ImGui.HoveredFlags.RootWindow)
    end)
    if hovered then break end
end
assert(hovered, 'the pointer is over the button')
assert(not ok and message:find('ImGui: IsItemHovered: HoveredFlags.ChildWindows, RootWindow, AnyWindow and ' ..
                                'NoPopupHierarchy are for windows only', 1, true), message)
hoverFrame(function() ok, message = pcall(ImGui.IsItemHovered, -1) end)
assert(not ok and message:find('ImGui: IsItemHovered: HoveredFlags', 1, true), message)
hoverFrame(function() assert(ImGui.IsItemHovered(ImGui.HoveredFlags.AllowWhenOverlapped)) end)
drawsNormally('over the button')
