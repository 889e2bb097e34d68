-- The calling rules: results and their number, optional arguments by count,
-- optional pairs, integer results as floats, the text formatter, overloads.
local actor = oxy.ImGuiActor()
local frame = require("/sub/frames")(actor)
local function count(...) return select('#', ...) end

frame(function()
    assert(count(ImGui.Begin('Tools')) == 1)
    ImGui.End()
    local visible, open = ImGui.Begin('Closable', true)
    assert(count(visible, open) == 2 and open == true)
    ImGui.End()
    assert(count(ImGui.Begin('Flags', nil, ImGui.WindowFlags.NoTitleBar)) == 1)
    ImGui.End()

    ImGui.Begin('Rules')
    -- ids and packed colours are unsigned numbers of float subtype
    local id = ImGui.GetID('x')
    assert(math.type(id) == 'float' and id >= 0 and id == ImGui.GetID('x'))
    assert(ImGui.GetID_2('ab', 'cd') == ImGui.GetID('abcd'))
    local colour = ImGui.GetColorU32(ImGui.Col.Text)
    assert(math.type(colour) == 'float' and colour >= 0)
    assert(ImGui.GetColorU32_1('white') == 4294967295.0)
    assert(ImGui.GetColorU32_1_1(0x11223344) == 0x11223344)
    assert(ImGui.ColorConvertFloat4ToU32(0xFF0000FF) == 0xFF0000FF)
    expect_error(function() ImGui.BeginChild_4(2.5) end, 'number has no integer representation')
    ImGui.PushID_1(2.9)
    local truncated = ImGui.GetID('y')
    ImGui.PopID()
    ImGui.PushID_1(2)
    assert(ImGui.GetID('y') == truncated)
    ImGui.PopID()

    -- text arguments: verbatim when alone, else through string.format
    ImGui.Text('100%')
    ImGui.Text('%d items', 3)
    ImGui.LabelText('Credit', '%.2f', 12.5)
    expect_error(function() ImGui.Text() end, 'bad argument')
    expect_error(function() ImGui.Text('%d', 'x') end, 'number expected')
    -- every function that formats its text names itself in the format's
    -- errors, counted in the script's own arguments: a colon written for a
    -- dot, an argument the format cannot take, a format that is none
    local formatting = {
        {'Text', {}}, {'TextColored', {0xFFFFFFFF}}, {'TextDisabled', {}}, {'TextWrapped', {}},
        {'LabelText', {'label'}}, {'BulletText', {}}, {'TreeNode_3', {'node'}}, {'TreeNodeEx_4', {'nodeEx', 0}},
        {'SetTooltip', {}}, {'LogText', {}},
    }
    for _, case in ipairs(formatting) do
        local name, fixed = case[1], case[2]
        -- called by name, as a script writes it
        local dotted = load('return ImGui.' .. name .. '(...)')
        local colon = load('return ImGui:' .. name .. '(...)')
        local function call(...)
            local args = table.pack(table.unpack(fixed))
            for i = 1, select('#', ...) do args[#fixed + i] = select(i, ...) end
            return dotted(table.unpack(args, 1, #fixed + select('#', ...)))
        end
        local ok, message = pcall(colon, table.unpack(fixed))
        assert(not ok and message:find("'" .. name .. "'", 1, true) and not message:find('format', 1, true),
               name .. ': ' .. tostring(message))
        if #fixed == 0 then
            ok, message = pcall(colon, 'x %d', 1)
            assert(not ok and message:find("calling '" .. name .. "' on bad self (string expected, got table)", 1, true),
                   name .. ': ' .. tostring(message))
        end
        ok, message = pcall(call, '%d', 'x')
        local want = 'bad argument #' .. #fixed + 2 .. " to '" .. name .. "' (number expected, got string)"
        assert(not ok and message:find(want, 1, true), name .. ': ' .. tostring(message))
        ok, message = pcall(call, {}, 1)
        want = 'bad argument #' .. #fixed + 1 .. " to '" .. name .. "' (string expected, got table)"
        assert(not ok and message:find(want, 1, true), name .. ': ' .. tostring(message))
        ok, message = pcall(call, 'x %y', 1)
        assert(not ok and message:find('ImGui: ' .. name .. ": invalid conversion '%y'", 1, true),
               name .. ': ' .. tostring(message))
        if name:sub(1, 8) == 'TreeNode' and call('x %d', 1) then ImGui.TreePop() end
    end

    -- an optional pair needs both numbers; a lone number moves on
    assert(ImGui.BeginChild('list', true))
    local w = ImGui.GetWindowWidth()
    ImGui.EndChild()
    ImGui.BeginChild('sized', 120, 40)
    assert(ImGui.GetWindowWidth() == 120)
    ImGui.EndChild()
    ImGui.SetNextWindowPos(10, 20, 0, 0.5)

    -- push a vector only when both numbers are numbers
    ImGui.PushStyleVar(ImGui.StyleVar.ItemSpacing, 4, 2)
    ImGui.PopStyleVar()
    ImGui.PushStyleVar(ImGui.StyleVar.Alpha, 0.5, '2')
    ImGui.PopStyleVar()

    assert(count(ImGui.ShowDemoWindow()) == 0)
    assert(count(ImGui.StyleColorsDark()) == 0)
    assert(ImGui.StyleColorsDark(ImGui.GetStyle()) ~= nil)
    ImGui.SetWindowFocus(nil)
    ImGui.SetWindowFocus({})

    local x, y = ImGui.GetCursorPos()
    assert(math.type(x) == 'float' and y > 0)
    assert(count(ImGui.GetWindowPos()) == 2)
    ImGui.End()
end)

-- a drawn demo window returns its flag
frame(function()
    assert(ImGui.ShowDemoWindow(true) == true)
    assert(ImGui.ShowMetricsWindow(false) == false)
end)

-- combo forms: a zero-separated string (missing end zero supplied) or a table
frame(function()
    ImGui.Begin('Combos')
    local changed, current = ImGui.Combo('Mode', 1, {'Off', 'On'})
    assert(changed == false and current == 1 and math.type(current) == 'float')
    changed, current = ImGui.Combo('Mode2', 2, 'Off\0On')
    assert(current == 2)
    expect_error(function() ImGui.Combo('Bad', 1.5, {'Off'}) end, 'number has no integer representation')
    expect_error(function() ImGui.Combo('Bad', 1, {'Off', {}}) end, 'string expected')
    local pressed, value = ImGui.Checkbox('A')
    assert(pressed == false and value == false)
    local clicked, selected = ImGui.Selectable('Row')
    assert(clicked == false and selected == false)
    local _, flags = ImGui.CheckboxFlags('F', 5, 4)
    assert(flags == 5 and math.type(flags) == 'float')
    assert(count(ImGui.CollapsingHeader('More', 0)) == 1)
    assert(count(ImGui.CollapsingHeader('More2', true)) == 2)
    ImGui.ProgressBar(0.5, 'half')
    ImGui.ProgressBar(0.25, 100, 20, 'x')
    expect_error(function() ImGui.TreePush() end, 'bad argument #1')
    if ImGui.TreeNode('Node') then ImGui.TreePop() end
    ImGui.End()
end)

-- editors: defaults, explicit nils, the required formats
frame(function()
    ImGui.Begin('Editors')
    local changed, v = ImGui.DragFloat('v', 1.5)
    assert(changed == false and v == 1.5)
    local _, n = ImGui.DragInt('n', 3)
    assert(n == 3 and math.type(n) == 'float')
    local _, low, high = ImGui.DragFloatRange2('r', 1, 5)
    assert(low == 1 and high == 5)
    local _, clamped = ImGui.SliderInt('s', 3, 0.9, 10.7)
    assert(clamped == 3)
    assert(count(ImGui.SliderFloat3('p', 1, 2, 3, 0, 10)) == 4)
    assert(count(ImGui.ColorEdit4('c', 1, 0, 0, 1)) == 5)
    ImGui.InputFloat('x', 1.5, 0, 0, '%.2f')
    expect_error(function() ImGui.InputFloat('x', 1.5) end, 'bad argument #3')
    expect_error(function() ImGui.InputFloat('x', 1.5, 0.1) end, 'bad argument #4')
    expect_error(function() ImGui.InputFloat2('p', 1, 2) end, 'bad argument #4')
    local _, i = ImGui.InputInt('n', 5)
    assert(i == 5)
    local _, d = ImGui.InputDouble('d', 0.1, 0, 0, '%.3f')
    assert(d == 0.1)
    local _, text = ImGui.InputText('Name', 'abc')
    assert(text == 'abc')
    _, text = ImGui.InputText('Cut', 'ab\0cd')
    assert(text == 'ab')
    _, text = ImGui.InputText('Pin', '1234', ImGui.InputTextFlags.Password)
    assert(text == '1234')
    expect_error(function() ImGui.SliderFloat('f', 1, -ImGui.FLT_MAX, ImGui.FLT_MAX) end, 'slider limits')
    expect_error(function() ImGui.DragFloat('f', 1, 1, 0, 1, '%.1f', 0x10000000) end, 'unknown bits')
    ImGui.End()
end)
