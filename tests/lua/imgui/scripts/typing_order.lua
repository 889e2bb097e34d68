-- Typing into a service screen's PIN field faster than its frames come
-- (frames of 50 to 120 ms): the keys, their text, Backspace, Ctrl+A and
-- Return as a keyboard sends them to the actor's hook, all between two
-- frames or a few a frame. The field goes through the steps of the typing in
-- the order they were typed (a frame may show several at once), ends with
-- the text typed, and Return enters it once; a held Backspace repeats as at
-- frame speed; text typed before and after a click goes to the field it was
-- typed into (the row of oxy.ImGuiActor in docs/lua-api.md).
local actor = oxy.ImGuiActor()
local pin = {text = '', shown = {}, entered = {}, focus = false, active = false}
local other = {text = ''}
actor:setRender(function()
    ImGui.SetNextWindowPos(0, 0)
    ImGui.SetNextWindowSize(400, 300)
    ImGui.Begin('Field', nil, ImGui.WindowFlags.NoDecoration)
    if pin.focus then
        ImGui.SetKeyboardFocusHere()
        pin.focus = false
    end
    local entered
    entered, pin.text = ImGui.InputText('pin', pin.text, ImGui.InputTextFlags.EnterReturnsTrue)
    pin.active = ImGui.IsItemActive()
    if pin.text ~= pin.shown[#pin.shown] then pin.shown[#pin.shown + 1] = pin.text end
    if entered then pin.entered[#pin.entered + 1] = pin.text end
    local _
    _, other.text = ImGui.InputText('other', other.text)
    local x1, y1 = ImGui.GetItemRectMin()
    other.x, other.y = x1 // 1 + 5, y1 // 1 + 5
    ImGui.End()
end)

local lengths = {50, 83, 120, 67, 101}
local count = 0
local function frame(ms)
    count = count + 1
    imguitest.frame(actor, ms or lengths[count % #lengths + 1])
    imguitest.update(actor)
end

-- The events a keyboard sends for the typing: a character is its key down,
-- its text and its key up; <BS> and <RET> are taps; <ALL> is Ctrl+A. Typed
-- rolled, as a quick hand types, each key goes up only after the next one
-- went down.
local function events(typing, rolled)
    local list = {}
    local function key(name, down, modifier)
        list[#list + 1] = {'key', imguitest.scancode(name), down, modifier}
    end
    for token in typing:gmatch('<%u+>') do assert(token == '<BS>' or token == '<RET>' or token == '<ALL>', token) end
    local held
    local function release()
        if held then key(held, false) end
        held = nil
    end
    local at = 1
    while at <= #typing do
        local token = typing:match('^<%u+>', at) or typing:sub(at, at)
        at = at + #token
        if token == '<ALL>' then
            release()
            key('Left Ctrl', true, 'lctrl')
            key('A', true, 'lctrl')
            key('A', false, 'lctrl')
            key('Left Ctrl', false)
        else
            local name = token == '<BS>' and 'Backspace' or token == '<RET>' and 'Return' or token:upper()
            if held == name then release() end  -- the same key again goes up first
            key(name, true)
            if #token == 1 then list[#list + 1] = {'text', token} end
            release()
            held = name
            if not rolled then release() end
        end
    end
    release()
    return list
end

-- The texts the field goes through, and what Return enters.
local function steps(typing)
    local texts, entered = {''}, {}
    local text, all = '', false
    local at = 1
    while at <= #typing do
        local token = typing:match('^<%u+>', at) or typing:sub(at, at)
        at = at + #token
        if token == '<BS>' then
            text = all and '' or text:sub(1, -2)
        elseif token == '<RET>' then
            entered[#entered + 1] = text
        elseif token == '<ALL>' then
            all = true
        else
            text = all and token or text .. token
        end
        if token ~= '<ALL>' then all = false end
        texts[#texts + 1] = text
    end
    return texts, entered
end

-- The field focused anew and empty.
local function focusPin()
    pin.text, pin.shown, pin.entered, pin.focus = '', {''}, {}, true
    for _ = 1, 10 do
        frame()
        if pin.active then
            frame()  -- the library tells it wants text a frame later
            return
        end
    end
    error('the field takes no keyboard')
end

local function idle()
    for _ = 1, 120 do frame() end
end

local function check(how, typing)
    local texts, entered = steps(typing)
    local at = 1
    for _, shown in ipairs(pin.shown) do
        while at <= #texts and texts[at] ~= shown do at = at + 1 end
        assert(at <= #texts, how .. ": the field showed '" .. shown .. "' out of the typing's order: '" ..
            table.concat(pin.shown, "' '") .. "'")
    end
    assert(pin.text == texts[#texts], how .. ": the field holds '" .. pin.text .. "', not '" .. texts[#texts] .. "'")
    assert(#pin.entered == #entered, how .. ': ' .. #pin.entered .. ' entered, not ' .. #entered)
    for i, text in ipairs(entered) do
        assert(pin.entered[i] == text, how .. ": entered '" .. tostring(pin.entered[i]) .. "', not '" .. text .. "'")
    end
end

local cases = {
    {'12<BS>3<RET>', nil},
    {'12<BS>3<RET>', nil, 'rolled'},
    {'12<BS>3<RET>', 1, 'rolled'},
    {'12<BS>3<RET>', 2, 'rolled'},
    {'12<BS>3<RET>', 3, 'rolled'},
    {'1234567890<BS><BS><BS>555<RET>', 4, 'rolled'},
    {'1234567890<BS><BS><BS>555<RET>', nil},
    {'1234567890<BS><BS><BS>555<RET>', 1},
    {'1234567890<BS><BS><BS>555<RET>', 2},
    {'1234567890<BS><BS><BS>555<RET>', 5},
    {'abc<ALL>x<BS>yz<RET>', nil},
    {'abc<ALL><BS>7<RET>', 3},
}
for _, case in ipairs(cases) do
    local typing, perFrame, rolled = case[1], case[2], case[3]
    local how = typing .. (perFrame and (', ' .. perFrame .. ' events a frame') or ', all between two frames') ..
        (rolled and ', rolled' or '')
    focusPin()
    local list = events(typing, rolled)
    for i, e in ipairs(list) do
        local taken = imguitest.event(table.unpack(e, 1, 4))
        -- (a key let go after Return reaches the game: the field is left)
        assert(taken or e[3] == false, how .. ': the field takes the keyboard')
        if perFrame and i % perFrame == 0 then frame() end
    end
    idle()
    check(how, typing)
end

-- Backspace held for six frames of 100 ms, SDL repeating its down event:
-- a press, then the library's repeats after 275 ms, one a frame.
focusPin()
for _, e in ipairs(events('abcdefgh')) do imguitest.event(table.unpack(e, 1, 4)) end
idle()
assert(pin.text == 'abcdefgh', pin.text)
local backspace = imguitest.scancode('Backspace')
for _ = 1, 6 do
    imguitest.event('key', backspace, true)
    frame(100)
end
imguitest.event('key', backspace, false)
for _, e in ipairs(events('<RET>')) do imguitest.event(table.unpack(e, 1, 4)) end
idle()
assert(pin.text == 'abcd' and pin.entered[1] == 'abcd', "held Backspace left '" .. pin.text .. "'")

-- Text typed, a click into the other field and text again, all between
-- two frames: each text goes to the field it was typed into.
focusPin()
imguitest.event('text', 'x')
imguitest.event('move', other.x, other.y)
imguitest.event('down', 1, other.x, other.y)
imguitest.event('up', 1, other.x, other.y)
imguitest.event('text', 'y')
idle()
assert(pin.text == 'x' and other.text == 'y', "the fields hold '" .. pin.text .. "' and '" .. other.text .. "'")

actor:setRender(nil)
