-- The table ImGui: constants, enumeration tables (the library's own values;
-- keys by the named-key layout), read-only members, the shared draw-list
-- table.
assert(math.type(ImGui.FLT_MAX) == 'float' and ImGui.FLT_MAX == 3.4028234663852886e+38)
assert(ImGui.FLT_MIN == 1.1754943508222875e-38)
expect_error(function() ImGui.FLT_MAX = 1 end, "property 'module<ImGui>.FLT_MAX' is read-only")
expect_error(function() ImGui.WindowFlags.NoTitleBar = 3 end,
             "property 'module<ImGui.WindowFlags>.NoTitleBar' is read-only")
assert(ImGui.WindowFlags.NoTitleBar == 1)

local cases = {
    {ImGui.Dir.None, -1}, {ImGui.MouseCursor.None, -1}, {ImGui.Key.COUNT, 645}, {ImGui.NavInput.COUNT, 20},
    {ImGui.Key.Tab, 512}, {ImGui.Key.A, 546}, {ImGui.Key.F1, 572}, {ImGui.Key.ModCtrl, 641},
    {ImGui.Key.Keypad5, 605}, {ImGui.Key['0'], 536}, {ImGui.DataType.COUNT, 10}, {ImGui.Dir.COUNT, 4},
    {ImGui.StyleVar.COUNT, 25}, {ImGui.MouseButton.COUNT, 5}, {ImGui.MouseCursor.COUNT, 9},
    {ImGui.PopupFlags.MouseButtonLeft, 0}, {ImGui.Cond.Always, 1}, {ImGui.Cond.Appearing, 8},
    -- the library built here has no docking colours: the count is its own
    {ImGui.Col.COUNT, 53}, {ImGui.Col.PlotLines, 38}, {ImGui.Col.ModalWindowDimBg, 52},
    {ImGui.ModFlags.Ctrl, 1}, {ImGui.ModFlags.Super, 8},
    {ImGui.WindowFlags.NoDecoration, 1 | 2 | 8 | 32}, {ImGui.ViewportFlags.OwnedByApp, 4},
}
for i, case in ipairs(cases) do
    assert(math.type(case[1]) == 'integer', 'case ' .. i)
    assert(case[1] == case[2], 'case ' .. i .. ': ' .. tostring(case[1]))
end
-- names the tables do not list read as nil
assert(ImGui.Key.B == nil and ImGui.Key.F2 == nil and ImGui.WindowFlags.NoDocking == nil)
assert(ImGui.ConfigFlags.DockingEnable == nil and ImGui.Col.DockingPreview == nil)
assert(ImGui.GetKeyName(547) == 'B' and ImGui.GetKeyName(573) == 'F2' and ImGui.GetKeyName(0) == 'None')
assert(ImGui.GetKeyName(700) == nil and ImGui.GetKeyName(100) == nil)

-- the struct class and the draw-list functions share one table
assert(type(ImGui.ImDrawList.AddLine) == 'function' and ImGui.ImDrawList == ImGui.ImDrawList)
expect_error(function() ImGui.ImVec2() end, 'attempt to call')
assert(ImGui.GetVersion() == '1.86')
assert(ImGui.DebugCheckVersionAndDataLayout('1.85', 1, 2, 3, 4, 5, 6) == false)
