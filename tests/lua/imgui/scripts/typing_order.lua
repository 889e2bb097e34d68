-- Typing into a service screen's PIN field faster than its frames come
-- (frames of 50 to 120 ms): the keys, their text, Backspace, Ctrl+A and
-- Return as a keyboard sends them to the actor's hook, all between two
-- frames or a few a frame. The field goes through the steps of the typing in
-- the order they were typed (a frame may show several at once), ends with
-- the text typed, and Return enters it once; a held Backspace repeats as at
-- frame speed, and keys rolled into each other at frames of 100 to 125 ms
-- repeat never, though some are seen down for longer than they were held;
-- text typed before and after a click goes to the field it was typed into,
-- and text typed after Tab to the field Tab moves to (the row of
-- oxy.ImGuiActor in docs/lua-api.md).
local actor = oxy.ImGuiActor()
local pin = {text = '', shown = {}, entered = {}, focus = false, active = false, presses = {}}
local other = {text = ''}
-- The keys a screen reading the keyboard itself counts as typed (each press
-- and each repeat the library makes), by name.
local counted = {Backspace = ImGui.Key.Backspace}
for digit = 0, 9 do counted[tostring(digit)] = ImGui.Key['0'] + digit end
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
    for name, key in pairs(counted) do
        if ImGui.IsKeyPressed(key) then pin.presses[name] = (pin.presses[name] or 0) + 1 end
    end
    local _
    _, other.text = ImGui.InputText('other', other.text)
    other.active = ImGui.IsItemActive()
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
            pin.presses = {}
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

-- Typed in time, rolled: a key goes down `every` ms after the one before and
-- stays down `held` ms (Backspace as its own `backspace` says, when given; a
-- key typed again goes up first), its text coming as it goes down; each
-- frame, of the lengths given in turn, takes what came before it. The key
-- events carry their times. Each key is down for less than the library's
-- repeat delay (275 ms), though the queue holds some down for longer (their
-- releases wait behind the next keys' text): the field gets what was typed,
-- and each key is pressed once, repeated never.
local function timedEvents(typing, keys, backspace)
    local list, ups = {}, {}
    local at, now = 1, 0
    while at <= #typing do
        local token = typing:match('^<%u+>', at) or typing:sub(at, at)
        at = at + #token
        assert(token ~= '<ALL>', token)
        local name = token == '<BS>' and 'Backspace' or token == '<RET>' and 'Return' or token:upper()
        local timing = token == '<BS>' and backspace or keys
        if ups[name] and ups[name].time > now then ups[name].time = now end
        list[#list + 1] = {time = now, 'key', imguitest.scancode(name), true, nil, now}
        if #token == 1 then list[#list + 1] = {time = now, 'text', token} end
        ups[name] = {time = now + timing.held, 'key', imguitest.scancode(name), false}
        list[#list + 1] = ups[name]
        now = now + timing.every
    end
    for i, e in ipairs(list) do e.order = i end
    table.sort(list, function(a, b) return a.time < b.time or (a.time == b.time and a.order < b.order) end)
    for _, e in ipairs(list) do
        if e[1] == 'key' and not e[3] then e[5] = e.time end
    end
    return list
end

local function typeTimed(list, frames)
    local now, next, k = 0, 1, 0
    while next <= #list do
        k = k + 1
        local ms = frames[(k - 1) % #frames + 1]
        now = now + ms
        while next <= #list and list[next].time < now do
            imguitest.event(table.unpack(list[next], 1, 5))
            next = next + 1
        end
        frame(ms)
    end
end

local timed = {
    {'1234567890<BS>5<BS><BS>67<RET>', {every = 120, held = 250}, frames = {100, 125, 110}},
    {'1234567890<BS>5<BS><BS>67<RET>', {every = 120, held = 250}, frames = {125, 100, 110}},
    {'1234567890<BS>5<BS><BS>67<RET>', {every = 120, held = 140}, backspace = {every = 240, held = 250},
        frames = {100, 125, 110}},
    {'1234<BS>5<BS>6<BS>7<BS>8<RET>', {every = 130, held = 265}, frames = {110, 100, 125}},
    {'1234<BS>5<BS>6<BS>7<BS>8<RET>', {every = 130, held = 160}, backspace = {every = 250, held = 260},
        frames = {100, 125, 110}},
}
for _, case in ipairs(timed) do
    local typing, keys, frames = case[1], case[2], case.frames
    local backspace = case.backspace or keys
    local how = typing .. ', a key every ' .. keys.every .. ' ms held ' .. keys.held .. ' ms' ..
        (case.backspace and (', Backspace ' .. backspace.every .. ' ms before the next, held ' .. backspace.held ..
        ' ms') or '') .. ', frames of ' .. table.concat(frames, ', ') .. ' ms'
    focusPin()
    typeTimed(timedEvents(typing, keys, backspace), frames)
    idle()
    check(how, typing)
    local typed = {}
    for name in typing:gsub('<BS>', 'B'):gsub('<RET>', ''):gmatch('.') do
        name = name == 'B' and 'Backspace' or name
        typed[name] = (typed[name] or 0) + 1
    end
    for name in pairs(counted) do
        assert((pin.presses[name] or 0) == (typed[name] or 0), how .. ': ' .. name .. ' pressed ' ..
            (pin.presses[name] or 0) .. ' times, typed ' .. (typed[name] or 0))
    end
end

-- Backspace really held for 600 ms, 5 pressed 30 ms before it is let go,
-- at frames of 100, 125 and 110 ms: seen down at 0, 125, 235, 335 and
-- 460 ms, Backspace erases, and repeats at 335 and 460 ms (the library
-- repeats once a frame from 275 ms on); in the frame after, its release
-- waits behind the 5's text, and it repeats no more.
focusPin()
for _, e in ipairs(events('abcdefgh')) do imguitest.event(table.unpack(e, 1, 4)) end
idle()
local five, backspace = imguitest.scancode('5'), imguitest.scancode('Backspace')
typeTimed({{time = 0, 'key', backspace, true, nil, 0}, {time = 570, 'key', five, true, nil, 570},
    {time = 570, 'text', '5'}, {time = 600, 'key', backspace, false, nil, 600},
    {time = 650, 'key', five, false, nil, 650}}, {100, 125, 110})
for _, e in ipairs(events('<RET>')) do imguitest.event(table.unpack(e, 1, 4)) end
idle()
assert(pin.text == 'abcde5' and pin.entered[1] == 'abcde5', "Backspace held 600 ms left '" .. pin.text .. "'")
assert(pin.presses.Backspace == 3, 'Backspace held 600 ms counted ' .. tostring(pin.presses.Backspace) .. ' times')

-- Tab held 250 ms while Insert is tapped three times, all between two
-- frames, at frames of 100 ms: Tab is seen down for five frames (its release
-- waits behind the taps, a key changing once a frame), and the library reads
-- it in NewFrame itself: it moves the focus to the other field once, and
-- never back.
focusPin()
local tab, insert = imguitest.scancode('Tab'), imguitest.scancode('Insert')
imguitest.event('key', tab, true, nil, 0)
for i = 1, 3 do
    imguitest.event('key', insert, true, nil, 10 * i)
    imguitest.event('key', insert, false, nil, 10 * i + 5)
end
imguitest.event('key', tab, false, nil, 250)
local focus = {}
for _ = 1, 10 do
    frame(100)
    focus[#focus + 1] = pin.active and 'pin' or other.active and 'other' or 'none'
end
for i = 2, #focus do
    assert(focus[i] == 'other', 'Tab held 250 ms moved the focus: ' .. table.concat(focus, ' '))
end
for _, e in ipairs(events('<RET>')) do imguitest.event(table.unpack(e, 1, 4)) end
idle()

-- Backspace held for six frames of 100 ms, SDL repeating its down event:
-- a press, then the library's repeats after 275 ms, one a frame.
focusPin()
for _, e in ipairs(events('abcdefgh')) do imguitest.event(table.unpack(e, 1, 4)) end
idle()
assert(pin.text == 'abcdefgh', pin.text)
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

-- A form of the two fields: typed into the PIN field, Tab moves on to the
-- other field and Shift+Tab back; the library moves the focus a frame after
-- Tab is seen pressed, and the field it moves to takes text only from the
-- frame after it became active. The text typed after Tab goes to the field
-- Tab moved to, none lost, and so does an edit key (in the events, <TAB> is
-- Tab, <STAB> Shift+Tab; a field reached by tabbing has its text selected).
local function formEvents(typing, keys, start)
    local list, ups = {}, {}
    local at, now = 1, start or 0
    local function add(time, name, down, modifier)
        local e = {time = time, 'key', imguitest.scancode(name), down, modifier, time}
        list[#list + 1] = e
        return e
    end
    while at <= #typing do
        local token = typing:match('^<%u+>', at) or typing:sub(at, at)
        at = at + #token
        assert(token == '<TAB>' or token == '<STAB>' or token == '<BS>' or token == '<RET>' or #token == 1, token)
        if token == '<STAB>' then
            add(now, 'Left Shift', true, 'lshift')
            add(now + 1, 'Tab', true, 'lshift')
            add(now + 1 + keys.held, 'Tab', false, 'lshift')
            add(now + 2 + keys.held, 'Left Shift', false)
        else
            local name = token == '<TAB>' and 'Tab' or token == '<BS>' and 'Backspace' or
                token == '<RET>' and 'Return' or token:upper()
            if ups[name] and ups[name].time > now then ups[name].time, ups[name][5] = now, now end
            add(now, name, true)
            if #token == 1 then list[#list + 1] = {time = now, 'text', token} end
            ups[name] = add(now + keys.held, name, false)
        end
        now = now + keys.every
    end
    for i, e in ipairs(list) do e.order = i end
    table.sort(list, function(a, b) return a.time < b.time or (a.time == b.time and a.order < b.order) end)
    return list
end

-- (Typed unrolled, the text comes two frames after Tab at the earliest, as
-- each key's release and the next press each take a frame: the rows roll.)
local forms = {}
for _, ms in ipairs({50, 100, 125}) do
    forms[#forms + 1] = {'12<TAB>34<RET>', '12', '34', {every = 30, held = 70}, {ms}}
    forms[#forms + 1] = {'12<TAB>34<STAB>5<RET>', '5', '34', {every = 40, held = 70}, {ms}}
    forms[#forms + 1] = {'12<TAB><BS>3<RET>', '12', '3', {every = 30, held = 70}, {ms}}
end
forms[#forms + 1] = {'12<TAB>34<RET>', '12', '34', {every = 120, held = 200}, {100}}
forms[#forms + 1] = {'12<TAB>34<RET>', '12', '34', {every = 120, held = 200}, {125}}
forms[#forms + 1] = {'12<TAB>34<RET>', '12', '34', {every = 110, held = 190}, {100, 125, 50}}
for _, case in ipairs(forms) do
    local typing, wantPin, wantOther, keys, frames = table.unpack(case)
    local how = typing .. ', a key every ' .. keys.every .. ' ms held ' .. keys.held .. ' ms, frames of ' ..
        table.concat(frames, ', ') .. ' ms'
    focusPin()
    other.text = ''
    typeTimed(formEvents(typing, keys), frames)
    idle()
    assert(pin.text == wantPin and other.text == wantOther, how .. ": the fields hold '" .. pin.text .. "' and '" ..
        other.text .. "', not '" .. wantPin .. "' and '" .. wantOther .. "'")
end

-- A script moves the focus to the PIN field in the frame that takes the
-- first key of the typing: the field becomes active in the frame after the
-- call, and the key's text waits for the frame after that.
for _, ms in ipairs({50, 100, 125}) do
    pin.text, other.text, pin.focus = '', '', true
    for _, e in ipairs(events('34')) do imguitest.event(table.unpack(e, 1, 4)) end
    for _ = 1, 10 do frame(ms) end
    assert(pin.text == '34', 'typed right after the focus call at frames of ' .. ms .. " ms: the field holds '" ..
        pin.text .. "'")
    for _, e in ipairs(events('<RET>')) do imguitest.event(table.unpack(e, 1, 4)) end
    idle()
end

actor:setRender(nil)
