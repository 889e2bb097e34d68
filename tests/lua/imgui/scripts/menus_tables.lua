-- Menus, popups, tables, tab bars, legacy columns, item and input queries.
local actor = oxy.ImGuiActor()
local frame = require("/sub/frames")(actor)
local function count(...) return select('#', ...) end

-- the sort request's field of its column requests
local COLUMN_REQUESTS = ('ImGuiTableSortSpecs'):sub(15)
local sawRequest
for pass = 1, 2 do
    frame(function()
        ImGui.SetNextWindowPos(0, 0)
        ImGui.SetNextWindowSize(600, 460)
        ImGui.Begin('Tables', nil, ImGui.WindowFlags.MenuBar)
        if ImGui.BeginMenuBar() then
            assert(ImGui.BeginMenu('File', 0) ~= nil)
            ImGui.EndMenuBar()
        end
        assert(count(ImGui.MenuItem_4('Show', '', true)) == 2)
        expect_error(function() ImGui.MenuItem_4('Show', nil, true) end, 'bad argument #2')
        assert(count(ImGui.BeginPopupModal('Confirm')) == 1)
        assert(count(ImGui.BeginPopupModal('Confirm2', true)) == 2)
        ImGui.OpenPopup('menu')
        assert(ImGui.IsPopupOpen('menu'))
        if ImGui.BeginPopup('menu') then
            ImGui.Text('in the popup')
            ImGui.EndPopup()
        end
        expect_error(function() ImGui.OpenPopup(5.5) end, 'number has no integer representation')
        ImGui.OpenPopup(5)

        if ImGui.BeginTable('events', 3, ImGui.TableFlags.Sortable | ImGui.TableFlags.Borders) then
            ImGui.TableSetupColumn('Time')
            ImGui.TableSetupColumn('Kind')
            ImGui.TableSetupColumn('Value')
            ImGui.TableHeadersRow()
            local request = ImGui.TableGetSortSpecs()
            if request then
                sawRequest = true
                assert(math.type(request.SpecsCount) == 'integer')
                expect_error(function() request[COLUMN_REQUESTS] = 1 end, 'is read-only')
                assert(request[COLUMN_REQUESTS] ~= nil)
            end
            for row = 1, 5 do
                ImGui.TableNextRow()
                for column = 0, 2 do
                    ImGui.TableSetColumnIndex(column)
                    ImGui.Text('%d:%d', row, column)
                end
            end
            local columns = ImGui.TableGetColumnCount()
            assert(columns == 3 and math.type(columns) == 'float')
            assert(ImGui.TableGetColumnName(1) == 'Kind')
            expect_error(function() ImGui.TableSetColumnIndex(3) end, 'out of range')
            ImGui.TableSetBgColor(ImGui.TableBgTarget.RowBg0, 0xFF0000FF)
            ImGui.EndTable()
        end
        if ImGui.BeginTable('t2', 3, 0, 200) then ImGui.EndTable() end
        if ImGui.BeginTable('t3', 3, 0, 200, 100) then ImGui.EndTable() end

        ImGui.Columns(2, 'legacy')
        ImGui.Text('left')
        ImGui.NextColumn()
        assert(ImGui.GetColumnIndex() == 1 and ImGui.GetColumnsCount() == 2)
        ImGui.SetColumnWidth(0, 80)
        ImGui.Columns(1)

        if ImGui.BeginTabBar('tabs') then
            local selected, open = ImGui.BeginTabItem('One', true)
            if selected then ImGui.EndTabItem() end
            assert(open == true)
            ImGui.EndTabBar()
        end

        ImGui.Button('b')
        assert(ImGui.IsItemHovered() == false and ImGui.IsItemClicked() == false)
        assert(count(ImGui.GetItemRectSize()) == 2)
        local cx, cy = ImGui.GetCursorScreenPos()
        assert(pass == 1 or (ImGui.IsRectVisible(10, 10) and ImGui.IsRectVisible(cx, cy, cx + 10, cy + 10)))
        assert(ImGui.IsRectVisible(-1000, -1000, -990, -990) == false)
        local w, h = ImGui.CalcTextSize('abc', nil, false)
        assert(w > 0 and h > 0)
        ImGui.SetTooltip('%d%%', 50)
        expect_error(function() ImGui.SetTooltip() end, 'bad argument')
        ImGui.LogText('x')
        ImGui.BeginDisabled()
        ImGui.Button('off')
        ImGui.EndDisabled()
        ImGui.PushClipRect(0, 0, 50, 50, true)
        ImGui.PopClipRect()
        ImGui.End()
    end)
end
assert(sawRequest, 'a sortable table hands out its sort request')

-- keyboard and mouse queries outside windows, by code
assert(ImGui.IsKeyDown(ImGui.Key.A) == false and ImGui.IsKeyDown(99999) == false)
assert(ImGui.GetKeyPressedAmount(ImGui.Key.A, 0.1, 0.1) == 0)
assert(ImGui.IsMouseDown(ImGui.MouseButton.Left) == false)
assert(count(ImGui.GetMouseDragDelta()) == 2)
assert(ImGui.GetStyleColorName(ImGui.Col.Text) == 'Text' and ImGui.GetStyleColorName(99) == nil)
ImGui.LoadIniSettingsFromMemory('[Window][A]\nPos=1,2\n', 100000)

-- a list clipper ends the row it stepped in: what is drawn after its last
-- step lies outside any row, and the table takes it into its height when
-- the script ends it and when the frame's recovery does
local function clipperThenStray()
    assert(ImGui.BeginTable('clipped', 2))
    local clipper = ImGui.ImGuiListClipper()
    clipper:Begin(3)
    while clipper:Step() do
        for i = clipper.DisplayStart, clipper.DisplayEnd - 1 do
            ImGui.TableNextRow()
            ImGui.TableNextColumn()
            ImGui.Text('row ' .. i)
        end
    end
    ImGui.Text('after the rows')
end
frame(function()
    ImGui.Begin('Stray')
    clipperThenStray()
    ImGui.EndTable()
    ImGui.End()
end)
for _ = 1, 2 do
    actor:setRender(clipperThenStray)
    imguitest.frame(actor)
end
frame(function() ImGui.Text('the next frame') end)

-- what a render function leaves pushed or begun inside a table is closed
-- with the table by the frame's recovery
local leftInTable = {
    function() ImGui.PushID('x') end,
    function() ImGui.SetNextItemOpen(true) assert(ImGui.TreeNode('n')) end,
    function() ImGui.PopID() end,
    function() ImGui.Columns(2) ImGui.Text('a') end,
    function() ImGui.PushItemWidth(10) end,
    function() ImGui.BeginChild('c', 50, 50) ImGui.PushID('y') end,
}
for i, fn in ipairs(leftInTable) do
    for _, flags in ipairs({0, ImGui.TableFlags.ScrollY}) do
        actor:setRender(function()
            ImGui.Begin('Left')
            assert(ImGui.BeginTable('left', 2, flags, 200, 100))
            ImGui.TableNextRow()
            ImGui.TableNextColumn()
            pcall(fn)
        end)
        imguitest.frame(actor)
        local drawn = false
        frame(function()
            ImGui.Begin('Left')
            assert(ImGui.BeginTable('left', 2, flags, 200, 100))
            ImGui.TableNextRow()
            ImGui.TableNextColumn()
            ImGui.Text('fine')
            ImGui.EndTable()
            ImGui.End()
            drawn = true
        end)
        assert(drawn, 'left in a table ' .. i)
    end
end
