-- Arguments the library would stop the process over (at once, or when the
-- user opens, clicks or types into the item) raise a Lua error naming the
-- function before the library sees them. The frame goes on after the error,
-- the next frame draws, and the same function called correctly works.
local actor = oxy.ImGuiActor()
local frame = require("/sub/frames")(actor)
local drawsNormally = require("/sub/draws_normally")(frame)

local Colour = ImGui.ColorEditFlags
local Combo = ImGui.ComboFlags
local Column = ImGui.TableColumnFlags
local Window = ImGui.WindowFlags
local Text = ImGui.InputTextFlags
local Tab = ImGui.TabItemFlags
-- the library's own flags that the enumerations leave out
local kTabItemButton = 1 << 21
local kInputMultiline = 1 << 26

-- fn inside a table of two columns (flags: the table's), before its first row
local function inTable(fn, flags)
    return function()
        assert(ImGui.BeginTable('t', 2, flags))
        fn()
        ImGui.TableNextRow()
        ImGui.EndTable()
    end
end

-- fn in the first row of a table of two columns (flags: the table's)
local function inRow(fn, flags)
    return function()
        assert(ImGui.BeginTable('t', 2, flags))
        ImGui.TableNextRow()
        fn()
        ImGui.EndTable()
    end
end

-- the list clipper: fn(clipper) inside a child window of 100 pixels
local function withClipper(fn)
    return function()
        ImGui.BeginChild('list', 200, 100)
        fn(ImGui.ImGuiListClipper())
        ImGui.EndChild()
    end
end
-- fn(outer, inner): two clippers begun, the second inside the first
local function nested(fn)
    return withClipper(function(outer)
        local inner = ImGui.ImGuiListClipper()
        outer:Begin(10, 20)
        inner:Begin(10, 20)
        fn(outer, inner)
    end)
end
local function drawAll(clipper)
    while clipper:Step() do
        for i = clipper.DisplayStart, clipper.DisplayEnd - 1 do ImGui.Text('item ' .. i) end
    end
end

local function inTabBar(fn)
    return function()
        assert(ImGui.BeginTabBar('tabs'))
        fn()
        ImGui.EndTabBar()
    end
end

-- {bad call, what its error says, a correct call of the same function}
local cases = {
    {function() ImGui.TableGetSortSpecs() end, 'TableGetSortSpecs: a table function outside BeginTable',
     inTable(function()
         ImGui.TableSetupColumn('a', Column.DefaultSort)
         assert(ImGui.TableGetSortSpecs().SpecsCount == 1)
     end, ImGui.TableFlags.Sortable)},
    {function() ImGui.BeginChild_4(0) end, 'BeginChild_4: a child window needs an id other than 0',
     function() ImGui.BeginChild_4(7, 20, 20) ImGui.EndChild() end},
    {function() ImGui.BeginChildFrame(0, 20, 20) end, 'BeginChildFrame: a child window needs an id other than 0',
     function() ImGui.BeginChildFrame(7, 20, 20) ImGui.EndChildFrame() end},

    -- colour flags: one of each group, several Display kinds on a picker
    {function() ImGui.ColorEdit3('c', 1, 0, 0, Colour.DisplayRGB | Colour.DisplayHSV) end,
     'ColorEdit3: at most one of the Display flags',
     function()
         local changed, r, g, b = ImGui.ColorEdit3('c', 1, 0, 0, Colour.DisplayHSV)
         assert(not changed and r == 1 and g == 0 and b == 0)
     end},
    {function() ImGui.ColorEdit4('c', 1, 0, 0, 1, Colour.DisplayRGB | Colour.DisplayHex) end,
     'ColorEdit4: at most one of the Display flags',
     function() ImGui.ColorEdit4('c', 1, 0, 0, 1, Colour.DisplayHex | Colour.Float | Colour.PickerHueWheel | Colour.InputRGB) end},
    {function() ImGui.ColorEdit4('c', 1, 0, 0, 1, Colour.Uint8 | Colour.Float) end,
     'ColorEdit4: at most one of the DataType', function() ImGui.ColorEdit4('c', 1, 0, 0, 1, Colour.Uint8) end},
    {function() ImGui.ColorEdit4('c', 1, 0, 0, 1, Colour.PickerHueBar | Colour.PickerHueWheel) end,
     'ColorEdit4: at most one of the Picker flags', function() ImGui.ColorEdit4('c', 1, 0, 0, 1, Colour.PickerHueBar) end},
    {function() ImGui.ColorEdit4('c', 1, 0, 0, 1, Colour.InputRGB | Colour.InputHSV) end,
     'ColorEdit4: at most one of the Input flags', function() ImGui.ColorEdit4('c', 1, 0, 0, 1, Colour.InputHSV) end},
    {function() ImGui.ColorPicker3('p', 1, 0, 0, Colour.PickerHueBar | Colour.PickerHueWheel) end,
     'ColorPicker3: at most one of the Picker flags',
     function()
         ImGui.ColorPicker3('p', 1, 0, 0, Colour.DisplayRGB | Colour.DisplayHSV | Colour.DisplayHex | Colour.PickerHueWheel)
     end},
    {function() ImGui.ColorPicker3('p', 1, 0, 0, Colour.InputRGB | Colour.InputHSV) end,
     'ColorPicker3: at most one of the Input flags', function() ImGui.ColorPicker3('p', 1, 0, 0, Colour.InputRGB) end},
    {function() ImGui.SetColorEditOptions(Colour.DisplayRGB | Colour.DisplayHSV) end,
     'SetColorEditOptions: at most one of the Display flags',
     function() ImGui.SetColorEditOptions(Colour.DisplayHSV | Colour.Float) end},
    {function() ImGui.SetColorEditOptions(Colour.Uint8 | Colour.Float) end,
     'SetColorEditOptions: at most one of the DataType', function() ImGui.SetColorEditOptions(Colour.Uint8) end},
    {function() ImGui.SetColorEditOptions(Colour.PickerHueBar | Colour.PickerHueWheel) end,
     'SetColorEditOptions: at most one of the Picker flags',
     function() ImGui.SetColorEditOptions(Colour.PickerHueWheel) end},
    {function() ImGui.SetColorEditOptions(Colour.InputRGB | Colour.InputHSV) end,
     'SetColorEditOptions: at most one of the Input flags',
     function() ImGui.SetColorEditOptions(Colour.DisplayRGB | Colour.Uint8 | Colour.PickerHueBar | Colour.InputRGB) end},

    {function() ImGui.BeginCombo('combo', 'x', Combo.NoArrowButton | Combo.NoPreview) end,
     'BeginCombo: NoArrowButton and NoPreview do not go together',
     function() assert(ImGui.BeginCombo('combo', 'x', Combo.NoArrowButton) == false) end},
    {function() ImGui.BeginCombo('combo', 'x', Combo.HeightSmall | Combo.HeightLarge) end,
     'BeginCombo: at most one of the Height flags',
     function() assert(ImGui.BeginCombo('combo', 'x', Combo.HeightLarge) == false) end},

    {inTable(function() ImGui.TableSetupColumn('a', Column.WidthFixed | Column.WidthStretch) end),
     'TableSetupColumn: at most one of the Width flags',
     inTable(function() ImGui.TableSetupColumn('a', Column.WidthFixed, 40) end)},
    {inTable(function() ImGui.TableSetupColumn('a', Column.IsEnabled) end),
     'TableSetupColumn: the status flags', inTable(function() ImGui.TableSetupColumn('a', Column.NoHide) end)},
    {inTable(function() ImGui.TableSetupColumn('a', 0, 50) end),
     'TableSetupColumn: a width or weight needs a sizing policy',
     inTable(function() ImGui.TableSetupColumn('a', 0, 50) end, ImGui.TableFlags.SizingFixedFit)},
    {inTable(function() ImGui.TableSetupColumn('a', 0, 0 / 0) end),
     'TableSetupColumn: a width or weight needs a sizing policy',
     inTable(function() ImGui.TableSetupColumn('a', 0, -1) end)},

    -- the library's assertions on tables: a column hidden only in a
    -- Hideable table, -1 (the current column) only once there is one, a row
    -- colour without a column, as many cell colour changes as columns
    {inRow(function() ImGui.TableSetupScrollFreeze(1, 1) end),
     'TableSetupScrollFreeze: after the first row: set up the table before it',
     inTable(function() ImGui.TableSetupScrollFreeze(1, 1) end)},
    {inTable(function() ImGui.TableSetColumnIndex(1) end), 'TableSetColumnIndex: no row: TableNextRow first',
     inRow(function() assert(ImGui.TableSetColumnIndex(1)) ImGui.Text('x') end)},
    {function()
         assert(ImGui.BeginTable('same', 2)) ImGui.EndTable()
         ImGui.BeginTable('same', 3)
     end,
     'BeginTable: a table of this id was begun in this frame with another number of columns',
     function()
         assert(ImGui.BeginTable('same', 2)) ImGui.EndTable()
         assert(ImGui.BeginTable('same', 2)) ImGui.EndTable()
         assert(ImGui.BeginTable('other', 3)) ImGui.EndTable()
     end},
    -- what a table's end needs of what is pushed and begun inside it
    {inRow(function() ImGui.TableNextColumn() ImGui.PopID() end), 'PopID without PushID',
     inRow(function() ImGui.TableNextColumn() ImGui.PushID('x') ImGui.PopID() end)},
    {function()
         ImGui.SetNextItemOpen(true)
         assert(ImGui.TreeNode('outer'))
         inRow(function() ImGui.TreePop() end)()
     end,
     'TreePop without an open tree node',
     inRow(function()
         ImGui.TableNextColumn() ImGui.SetNextItemOpen(true) assert(ImGui.TreeNode('inner')) ImGui.TreePop()
     end)},
    {function() ImGui.PushItemWidth(50) inRow(function() ImGui.PopItemWidth() end)() end,
     'PopItemWidth without PushItemWidth',
     function() ImGui.PushItemWidth(50) inRow(function() ImGui.PushItemWidth(20) ImGui.PopItemWidth() end)() ImGui.PopItemWidth() end},
    {function() assert(ImGui.BeginTable('t', 2)) ImGui.TableNextRow() ImGui.PushID('x') ImGui.EndTable() end,
     'EndTable: PushID/PopID or TreeNode/TreePop calls inside the table do not match',
     function() assert(ImGui.BeginTable('t', 2)) ImGui.TableNextRow() ImGui.PushID('x') ImGui.PopID() ImGui.EndTable() end},
    {function() assert(ImGui.BeginTable('t', 2)) ImGui.TableNextRow() ImGui.TableNextColumn() ImGui.Columns(2) ImGui.EndTable() end,
     'EndTable: Columns begun in the table are still open: Columns(1) first',
     function()
         assert(ImGui.BeginTable('t', 2)) ImGui.TableNextRow() ImGui.TableNextColumn()
         ImGui.Columns(2) ImGui.Text('a') ImGui.NextColumn() ImGui.Text('b') ImGui.Columns(1)
         ImGui.EndTable()
     end},
    {function() ImGui.Columns(2) inRow(function() ImGui.TableNextColumn() ImGui.Columns(1) end)() end,
     'Columns: the columns were begun before the table: end the table first',
     function() ImGui.Columns(2) inRow(function() ImGui.TableNextColumn() ImGui.NextColumn() end)() ImGui.Columns(1) end},
    {inTable(function() ImGui.TableSetColumnEnabled(0, false) end),
     'TableSetColumnEnabled: the table needs TableFlags.Hideable',
     inTable(function() ImGui.TableSetColumnEnabled(0, false) end, ImGui.TableFlags.Hideable)},
    {inRow(function() ImGui.TableSetColumnEnabled(-1, false) end, ImGui.TableFlags.Hideable),
     'TableSetColumnEnabled: column -1 is the current column, and there is none before TableNextColumn',
     inRow(function() ImGui.TableNextColumn() ImGui.TableSetColumnEnabled(-1, true) end, ImGui.TableFlags.Hideable)},
    {inTable(function() ImGui.TableGetColumnName(-1) end),
     'TableGetColumnName: column -1 is the current column, and there is none before TableNextColumn',
     inTable(function()
         ImGui.TableSetupColumn('first')
         ImGui.TableSetupColumn('second')
         ImGui.TableNextRow()
         ImGui.TableSetColumnIndex(1)
         assert(ImGui.TableGetColumnName(-1) == 'second' and ImGui.TableGetColumnName(0) == 'first')
     end)},
    {inRow(function() ImGui.TableSetBgColor(ImGui.TableBgTarget.RowBg0, 0xFF0000FF, 1) end),
     'TableSetBgColor: a row colour takes no column (or -1)',
     inRow(function() ImGui.TableSetBgColor(ImGui.TableBgTarget.RowBg1, 0xFF0000FF, -1) end)},
    {inRow(function() ImGui.TableSetBgColor(ImGui.TableBgTarget.CellBg, 0xFF0000FF) end),
     'TableSetBgColor: column -1 is the current column, and there is none before TableNextColumn',
     inRow(function() ImGui.TableNextColumn() ImGui.TableSetBgColor(ImGui.TableBgTarget.CellBg, 0xFF0000FF) end)},
    {inTable(function() ImGui.TableSetBgColor(ImGui.TableBgTarget.CellBg, 0xFF0000FF, 0) end),
     'TableSetBgColor: a cell colour needs a row: TableNextRow first',
     inRow(function() ImGui.TableSetBgColor(ImGui.TableBgTarget.CellBg, 0xFF0000FF, 0) end)},
    {inRow(function()
         for _, column in ipairs({0, 1, 0}) do ImGui.TableSetBgColor(ImGui.TableBgTarget.CellBg, 0xFF0000FF, column) end
     end),
     'TableSetBgColor: a row takes as many changes of cell colour as the table has columns',
     inRow(function()
         for _, column in ipairs({0, 0, 1, 1}) do ImGui.TableSetBgColor(ImGui.TableBgTarget.CellBg, 0xFF0000FF, column) end
     end)},

    -- the list clipper: a first item that gives its height, the innermost
    -- clipper first, its fields its own while begun, a count and a height
    {withClipper(function(c) c:Begin(10) while c:Step() do end end),
     'ImGuiListClipper:Step: the first item did not move the cursor down, so its height is unknown',
     withClipper(function(c)
         c:Begin(1000)
         drawAll(c)
         assert(c.ItemsHeight > 0)
     end)},
    {withClipper(function(c) c:Begin(10) c:Step() ImGui.SameLine() c:Step() end),
     'ImGuiListClipper:Step: the first item did not move the cursor down',
     withClipper(function(c) c:Begin(10, 0) drawAll(c) end)},
    {inTable(function()
         local c = ImGui.ImGuiListClipper()
         c:Begin(10)
         c:Step()
         ImGui.TableNextRow() ImGui.TableNextColumn() ImGui.Text('a')
         ImGui.TableNextRow() ImGui.TableNextColumn() ImGui.Text('b')
         c:Step()
     end),
     'ImGuiListClipper:Step: in a table, the first item is one row',
     inTable(function()
         local c = ImGui.ImGuiListClipper()
         c:Begin(10)
         while c:Step() do
             for i = c.DisplayStart, c.DisplayEnd - 1 do ImGui.TableNextRow() ImGui.TableNextColumn() ImGui.Text(i) end
         end
     end)},
    {nested(function(outer) outer:End() end), 'ImGuiListClipper:End: a clipper begun after this one is not ended yet',
     nested(function(outer, inner) inner:End() outer:End() end)},
    {nested(function(outer) outer:Step() end),
     'ImGuiListClipper:Step: a clipper begun after this one is not ended yet',
     withClipper(function(outer)
         outer:Begin(3, 20)
         while outer:Step() do
             local inner = ImGui.ImGuiListClipper()
             inner:Begin(2, 20)
             drawAll(inner)
         end
     end)},
    {withClipper(function(c) c:Begin(10) c:Step() ImGui.Text('a') c.ItemsHeight = -1 end),
     "ImGuiListClipper: its fields are the clipper's own while it is begun",
     withClipper(function(c)
         c.ItemsHeight = 5
         c:Begin(10)
         assert(c.ItemsHeight == -1)
         drawAll(c)
     end)},
    {withClipper(function(c) c:Begin(-1) end), 'ImGuiListClipper:Begin: the count is a number of items, 0 or more',
     withClipper(function(c) c:Begin(0) assert(not c:Step()) end)},
    {withClipper(function(c) c:Begin(10, 0 / 0) end), 'ImGuiListClipper:Begin: the item height is a number',
     withClipper(function(c) c:Begin(10, -5) drawAll(c) end)},

    -- an empty label is the window's own id at the root of its id stack
    {function() ImGui.PushID('') ImGui.Button('') end, 'Button: an empty label at the root of a window',
     function() ImGui.PushID('row') ImGui.Button('') ImGui.PopID() end},
    {function() ImGui.Begin('Service') ImGui.Button('') end, 'Button: an empty label at the root of a window',
     function() ImGui.Begin('Service') ImGui.Button('###') ImGui.End() end},

    {function() ImGui.SetScrollHereY(2) end, 'SetScrollHereY: the centre ratio lies within 0 and 1',
     function() ImGui.SetScrollHereY(1) end},
    {function() ImGui.SetScrollHereX(0 / 0) end, 'SetScrollHereX: the centre ratio lies within 0 and 1',
     function() ImGui.SetScrollHereX(0) end},
    {function() ImGui.SetScrollFromPosX(0, -0.5) end, 'SetScrollFromPosX: the centre ratio lies within 0 and 1',
     function() ImGui.SetScrollFromPosX(0, 0.5) end},
    {function() ImGui.SetScrollFromPosY(0, 1.5) end, 'SetScrollFromPosY: the centre ratio lies within 0 and 1',
     function() ImGui.SetScrollFromPosY(0) end},

    {function() ImGui.Text('no id') ImGui.BeginPopupContextItem() end, 'BeginPopupContextItem: the last item has no id',
     function()
         ImGui.Text('no id')
         assert(ImGui.BeginPopupContextItem('menu') == false)
         ImGui.Button('b')
         assert(ImGui.BeginPopupContextItem() == false)
     end},
    {function() ImGui.Text('no id') ImGui.OpenPopupOnItemClick() end, 'OpenPopupOnItemClick: the last item has no id',
     function() ImGui.Button('b') ImGui.OpenPopupOnItemClick() end},

    {inTabBar(function() ImGui.BeginTabItem('a', nil, kTabItemButton) end),
     "BeginTabItem: the Button flag is TabItemButton's own",
     inTabBar(function() if ImGui.BeginTabItem('a', nil, Tab.Leading) then ImGui.EndTabItem() end end)},
    {inTabBar(function() ImGui.BeginTabItem('a', nil, Tab.Leading | Tab.Trailing) end),
     'BeginTabItem: Leading and Trailing do not go together',
     inTabBar(function() if ImGui.BeginTabItem('a', nil, Tab.Trailing) then ImGui.EndTabItem() end end)},
    {inTabBar(function() ImGui.TabItemButton('+', Tab.Leading | Tab.Trailing) end),
     'TabItemButton: Leading and Trailing do not go together',
     inTabBar(function() ImGui.TabItemButton('+', Tab.Trailing) end)},

    {function() ImGui.Begin('w', nil, Window.Popup) end, "Begin: the window flags ChildWindow, Tooltip, Popup",
     function() ImGui.Begin('w', nil, Window.NoTitleBar) ImGui.End() end},
    {function() ImGui.Begin('w', nil, Window.ChildWindow) end, "Begin: the window flags ChildWindow, Tooltip, Popup",
     function() ImGui.Begin('w') ImGui.End() end},
    {function() ImGui.Begin('w', nil, Window.NavFlattened) end, 'Begin: NavFlattened is for child windows',
     function() ImGui.Begin('w', nil, Window.NoNav) ImGui.End() end},
    {function() ImGui.BeginChild('c', 0, 0, false, Window.Popup) end, 'BeginChild: the window flags ChildWindow',
     function() ImGui.BeginChild('c', 0, 0, false, Window.NavFlattened) ImGui.EndChild() end},
    {function() ImGui.BeginChild_4(7, 0, 0, false, Window.Modal) end, 'BeginChild_4: the window flags ChildWindow',
     function() ImGui.BeginChild_4(7, 0, 0, false, Window.NoScrollbar) ImGui.EndChild() end},
    {function() ImGui.BeginChildFrame(7, 20, 20, Window.Popup) end, 'BeginChildFrame: the window flags ChildWindow',
     function() ImGui.BeginChildFrame(7, 20, 20, Window.NoScrollbar) ImGui.EndChildFrame() end},
    {function() ImGui.OpenPopup('p') ImGui.BeginPopup('p', Window.ChildWindow) end,
     'BeginPopup: the window flags ChildWindow',
     function() ImGui.OpenPopup('p') assert(ImGui.BeginPopup('p', Window.NoMove)) ImGui.EndPopup() end},
    {function() ImGui.OpenPopup('p') ImGui.BeginPopup('p', Window.NavFlattened) end,
     'BeginPopup: NavFlattened is for child windows',
     function() ImGui.OpenPopup('p') assert(ImGui.BeginPopup('p')) ImGui.EndPopup() end},
    {function() ImGui.OpenPopup('m') ImGui.BeginPopupModal('m', nil, Window.ChildWindow) end,
     'BeginPopupModal: the window flags ChildWindow',
     function() ImGui.OpenPopup('m') assert(ImGui.BeginPopupModal('m', nil, Window.NoMove)) ImGui.EndPopup() end},

    {function() ImGui.InputText('t', 'x', kInputMultiline) end, "InputText: the Multiline flag is InputTextMultiline's own",
     function() assert(select(2, ImGui.InputText('t', 'x', Text.CallbackAlways)) == 'x') end},
    {function() ImGui.InputTextWithHint('t', 'hint', 'x', kInputMultiline) end,
     "InputTextWithHint: the Multiline flag is InputTextMultiline's own",
     function() ImGui.InputTextWithHint('t', 'hint', 'x', Text.CallbackCharFilter) end},
    {function() ImGui.InputText('t', 'x', Text.CallbackCompletion | Text.AllowTabInput) end,
     'InputText: CallbackCompletion and AllowTabInput do not go together',
     function() ImGui.InputText('t', 'x', Text.CallbackCompletion) end},
    {function() ImGui.InputTextMultiline('t', 'x', 50, 50, Text.CallbackHistory) end,
     'InputTextMultiline: a multiline input has no history',
     function() ImGui.InputTextMultiline('t', 'x', 50, 50, Text.AllowTabInput) end},
    {function() ImGui.InputFloat('f', 1, 0, 0, '%.3f', Text.CallbackResize) end,
     'InputFloat: a numeric input takes no callback flags',
     function()
         local changed, value = ImGui.InputFloat('f', 1, 0, 0, '%.3f', Text.CharsScientific)
         assert(not changed and value == 1)
     end},
    {function() ImGui.InputInt('i', 1, 1, 10, Text.CallbackAlways) end, 'InputInt: a numeric input takes no callback flags',
     function() ImGui.InputInt('i', 1, 1, 10, Text.ReadOnly) end},
    {function() ImGui.InputFloat2('f2', 1, 2, '%.1f', Text.CallbackEdit) end,
     'InputFloat2: a numeric input takes no callback flags', function() ImGui.InputFloat2('f2', 1, 2, '%.1f') end},
    {function() ImGui.InputInt3('i3', 1, 2, 3, kInputMultiline) end,
     "InputInt3: the Multiline flag is InputTextMultiline's own", function() ImGui.InputInt3('i3', 1, 2, 3) end},
    {function() ImGui.InputDouble('d', 1, 0, 0, '%.3f', Text.CallbackCharFilter) end,
     'InputDouble: a numeric input takes no callback flags', function() ImGui.InputDouble('d', 1, 0, 0, '%.3f') end},

    -- the draw list's circles and arcs: a radius the library can index its
    -- segment table by
    {function() ImGui.ImDrawList.AddCircle(50, 50, 0 / 0, 0xFFFFFFFF) end, 'AddCircle: the radius is a finite number',
     function() ImGui.ImDrawList.AddCircle(50, 50, -5, 0xFFFFFFFF) ImGui.ImDrawList.AddCircle(50, 50, 5, 0xFFFFFFFF) end},
    {function() ImGui.ImDrawList.AddCircleFilled(50, 50, math.huge, 0xFFFFFFFF) end,
     'AddCircleFilled: the radius is a finite number', function() ImGui.ImDrawList.AddCircleFilled(50, 50, 5, 0xFFFFFFFF) end},
    {function() ImGui.ImDrawList.PathArcTo(50, 50, 0 / 0, 0, 3) end, 'PathArcTo: the radius is a finite number',
     function() ImGui.ImDrawList.PathArcTo(50, 50, 10, 0, 3) ImGui.ImDrawList.PathStroke(0xFFFFFFFF) end},
    -- a shape the library strokes or fills in stack room of its points
    {function() ImGui.ImDrawList.AddNgon(50, 50, 10, 0xFFFFFFFF, 1000000) end, 'AddNgon: a shape of more than 20000 points',
     function() ImGui.ImDrawList.AddNgon(50, 50, 10, 0xFFFFFFFF, 20000) end},
    {function() ImGui.ImDrawList.AddNgonFilled(50, 50, 10, 0xFFFFFFFF, 1000000) end,
     'AddNgonFilled: a shape of more than 20000 points',
     function() ImGui.ImDrawList.AddNgonFilled(50, 50, 10, 0xFFFFFFFF, 64) end},
    {function() ImGui.ImDrawList.AddBezierCubic(0, 0, 1, 1, 2, 2, 3, 3, 0xFFFFFFFF, 1, 1000000) end,
     'AddBezierCubic: a shape of more than 20000 points',
     function() ImGui.ImDrawList.AddBezierCubic(0, 0, 1, 1, 2, 2, 3, 3, 0xFFFFFFFF, 1, 100) end},
    {function() ImGui.ImDrawList.AddBezierQuadratic(0, 0, 1, 1, 2, 2, 0xFFFFFFFF, 1, 1000000) end,
     'AddBezierQuadratic: a shape of more than 20000 points',
     function() ImGui.ImDrawList.AddBezierQuadratic(0, 0, 1, 1, 2, 2, 0xFFFFFFFF, 1) end},
    {function()
         ImGui.ImDrawList.PathArcTo(50, 50, 10, 0, 6, 1000000)
         local ok, message = pcall(ImGui.ImDrawList.PathStroke, 0xFFFFFFFF)
         ImGui.ImDrawList.PathClear()
         error(message)
     end, 'PathStroke: a shape of more than 20000 points',
     function() ImGui.ImDrawList.PathArcTo(50, 50, 10, 0, 6, 19999) ImGui.ImDrawList.PathStroke(0xFFFFFFFF) end},
    {function()
         for i = 1, 20001 do ImGui.ImDrawList.PathLineTo(i % 100, i // 100) end
         local ok, message = pcall(ImGui.ImDrawList.PathFillConvex, 0xFFFFFFFF)
         ImGui.ImDrawList.PathClear()
         error(message)
     end, 'PathFillConvex: a shape of more than 20000 points',
     function() ImGui.ImDrawList.PathRect(0, 0, 10, 10) ImGui.ImDrawList.PathFillConvex(0xFFFFFFFF) end},
    {function() ImGui.ImDrawList._CalcCircleAutoSegmentCount(-50) end, '_CalcCircleAutoSegmentCount: the radius is 0 or more',
     function() assert(ImGui.ImDrawList._CalcCircleAutoSegmentCount(50) > 8) end},
    {function() ImGui.PushStyleVar(ImGui.StyleVar.WindowRounding, 0 / 0) end,
     'PushStyleVar: a style variable is a finite number',
     function() ImGui.PushStyleVar(ImGui.StyleVar.WindowRounding, 4) ImGui.PopStyleVar() end},

    {function() ImGui.SetWindowFontScale(0) end, 'SetWindowFontScale: the scale must be above 0',
     function() ImGui.SetWindowFontScale(1.5) ImGui.Text('larger') ImGui.SetWindowFontScale(1) end},
    {function() ImGui.SetWindowFontScale(0 / 0) end, 'SetWindowFontScale: the scale must be above 0',
     function() ImGui.SetWindowFontScale(1) end},
}

-- Every item that takes its id from its label, with the arguments after
-- the label: '' at the window's root is refused, '##name' is not.
local labelled = {
    {'Button'}, {'SmallButton'}, {'InvisibleButton', 10, 10}, {'ArrowButton', ImGui.Dir.Left},
    {'Checkbox', true}, {'CheckboxFlags', 1, 1}, {'CheckboxFlags_3', 1, 1}, {'RadioButton', true},
    {'RadioButton_3', 1, 2}, {'BeginCombo', 'x'}, {'Combo', 1, {'a', 'b'}}, {'TreeNode'}, {'TreeNode_3', 'text'},
    {'TreeNodeEx'}, {'TreeNodeEx_4', 0, 'text'}, {'CollapsingHeader'}, {'Selectable', false},
    {'DragFloat', 1}, {'DragInt', 1}, {'SliderFloat', 1, 0, 2}, {'SliderInt', 1, 0, 2}, {'SliderAngle', 0},
    {'VSliderFloat', 10, 40, 1, 0, 2}, {'VSliderInt', 10, 40, 1, 0, 2}, {'InputText', 'x'},
    {'InputTextMultiline', 'x'}, {'InputTextWithHint', 'hint', 'x'}, {'InputFloat', 1, 0, 0, '%.3f'},
    {'InputDouble', 1, 0, 0, '%.3f'}, {'InputInt', 1}, {'ColorButton', 0xFF0000FF}, {'MenuItem'},
    {'MenuItem_4', '', false}, {'BeginMenu'},
}
for _, item in ipairs(labelled) do
    local name = item[1]
    local rest = table.move(item, 2, #item, 1, {})
    local function call(label)
        return function()
            -- a tree node that opens is left for the frame's recovery to close
            ImGui.SetNextItemOpen(false)
            ImGui[name](label, table.unpack(rest))
        end
    end
    cases[#cases + 1] = {call(''), name .. ': an empty label at the root of a window', call('##' .. name)}
end

for i, case in ipairs(cases) do
    local bad, expected, good = case[1], case[2], case[3]
    local ok, message, after
    frame(function()
        ok, message = pcall(bad)
        -- the frame goes on: the call refused lost nothing
        ImGui.Button('after')
        after = select(2, ImGui.GetItemRectSize())
    end)
    assert(not ok, 'case ' .. i .. ' (' .. expected .. ') raised no error')
    assert(message:find('ImGui: ' .. expected, 1, true), 'case ' .. i .. ': ' .. message)
    assert(after > 0, 'case ' .. i .. ': the frame after the error')
    -- the function called correctly
    local fine, failure = true, nil
    frame(function() fine, failure = pcall(good) end)
    assert(fine, 'case ' .. i .. ' (' .. expected .. '), correct call: ' .. tostring(failure))
    -- and the next frame draws normally
    drawsNormally('case ' .. i)
end
