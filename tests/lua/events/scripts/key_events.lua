-- Keys: the name table, the key state across keyboard, panel and board,
-- lamps, and key events on the stage with their modifier masks.
local K = oxy.KeyScanCode
assert(getmetatable(K) == nil)
local count, seen = 0, {}
for name, code in pairs(K) do
    count = count + 1
    assert(type(name) == "string" and math.type(code) == "integer")
    seen[code] = name
end
assert(count == 278, count)
local telling = {A = 4, ["1"] = 30, ["0"] = 39, RETURN = 40, F1 = 58, KP_COMMA = 133, KP_00 = 176,
                 LCTRL = 224, MODE = 257, APP2 = 284, UNKNOWN = 0, ZGB_PAYOUT = 1513, ZGB_BET = 1524,
                 ZGB2_HOLD1 = 1613, ZGB2_HOPPER_FULL = 1635, ZGB2_LAMP_BLUE = 1637, ZGB2_LAMP_WHITE = 1638}
for name, code in pairs(telling) do assert(K[name] == code, name) end
for _, range in ipairs({{1, 3}, {130, 132}, {165, 175}, {222, 223}, {232, 256}, {285, 1512}, {1525, 1612}, {1636, 1636}}) do
    for code = range[1], range[2] do assert(seen[code] == nil, code) end
end
-- a plain table scripts may change
K.MY_KEY = 9999
assert(K.MY_KEY == 9999)
assert(next(oxy.KeyEventType) == nil)

-- keyboard: only scan codes 0..255 can be held
test.holdKey(4, true)
assert(oxy.keyIsPressed(K.A) == true)
test.holdKey(4, false)
assert(oxy.keyIsPressed(K.A) == false)
test.holdKey(300, true)
assert(oxy.keyIsPressed(300) == false)
assert(oxy.keyIsPressed(K.MODE) == false)
assert(oxy.keyIsPressed(-1) == false)
expect_error(function() oxy.keyIsPressed(1.5) end, "number has no integer representation")
expect_error(function() oxy.keyIsPressed() end, "number expected")

-- cabinet keys without devices, then with them: the panel is asked first
assert(oxy.keyIsPressed(1513) == false and oxy.keyIsPressed(1613) == false)
oxy.keyLampOn(1513)  -- no device: nothing happens
test.connect("panel")
test.connect("board")
test.pressDevice("panel", 1514, true)
test.pressDevice("board", 1613, true)
assert(oxy.keyIsPressed(1514) == true)
assert(oxy.keyIsPressed(1613) == true)
assert(oxy.keyIsPressed(1515) == false)
assert(oxy.keyIsPressed(1636) == false)

-- lamps: both devices receive every request, with the defaults filled in
local lampCases = {
    {args = {1513}, rate = 0, mask = 0xFFFFFFFF},
    {args = {1613, 2, 0x55555555}, rate = 2, mask = 0x55555555},
    {args = {1614, nil, nil}, rate = 0, mask = 0xFFFFFFFF},
    {args = {1615, 0x12345, -1}, rate = 0x2345, mask = 0xFFFFFFFF},
    {args = {1616, 1, "7"}, rate = 1, mask = 7},
}
for _, case in ipairs(lampCases) do oxy.keyLampOn(table.unpack(case.args, 1, 3)) end
for _, which in ipairs({"panel", "board"}) do
    local requests = test.lampRequests(which)
    assert(#requests == #lampCases, which)
    for i, case in ipairs(lampCases) do
        local r = requests[i]
        assert(r[1] == case.args[1] and r[2] == case.rate and r[3] == case.mask, which .. " " .. i)
    end
end
expect_error(function() oxy.keyLampOn(1513, 1.5) end, "number has no integer representation")

-- key events on the stage
local stage = test.stage()
local events = {}
stage:addEvent(0x44454B0A, function(_, e)
    local m = e:getMod()
    events[#events + 1] = {cls = getmetatable(e), type = e:getType(), state = e:getState(), rep = e:getRepeat(),
                           scan = e:getScanCode(), sym = e:getSym(), mod = m, engineType = oxy.Event.getType(e)}
end)
stage:addEvent(0x55454B0A, function(_, e) events[#events + 1] = {type = e:getType(), state = e:getState()} end)

test.pressKey(K.A, true, 0x0001 | 0x0040, 1, 97)
test.pressKey(K.A, false, 0, 0, 97)
test.pressKey(1513, true, 0x1000, 0, 1513 | 0x40000000)
assert(#events == 3)
local down = events[1]
assert(down.type == 768 and down.state == 1 and down.rep == 1 and down.scan == 4 and down.sym == 97)
assert(down.engineType == 0x44454B0A)
assert(events[2].type == 769 and events[2].state == 0)
assert(events[3].sym == events[3].scan + 0x40000000)

-- modifier predicates: a table of masks and the predicates they make true
local predicates = {"isLShift", "isRShift", "isShift", "isLCtrl", "isRCtrl", "isCtrl", "isLAlt", "isRAlt", "isAlt",
                    "isLGui", "isRGui", "isGui", "isNum", "isCaps", "isMode", "isNone"}
local modCases = {
    {mod = 0x0000, yes = {isNone = true}},
    {mod = 0x0001, yes = {isLShift = true, isShift = true}},
    {mod = 0x0002, yes = {isRShift = true, isShift = true}},
    {mod = 0x0040, yes = {isLCtrl = true, isCtrl = true}},
    {mod = 0x0080, yes = {isRCtrl = true, isCtrl = true}},
    {mod = 0x0100, yes = {isLAlt = true, isAlt = true}},
    {mod = 0x0200, yes = {isRAlt = true, isAlt = true}},
    {mod = 0x0400, yes = {isLGui = true, isGui = true}},
    {mod = 0x0800, yes = {isRGui = true, isGui = true}},
    {mod = 0x1000, yes = {isNum = true}},
    {mod = 0x2000, yes = {isCaps = true}},
    {mod = 0x4000, yes = {isMode = true}},
}
local mods = {}
stage:addEvent(0x44454B0A, function(_, e) mods[#mods + 1] = e:getMod() end)
for _, case in ipairs(modCases) do test.pressKey(K.B, true, case.mod, 0, 98) end
assert(#mods == #modCases)
for i, case in ipairs(modCases) do
    for _, p in ipairs(predicates) do
        -- the KeyMod is a copy: it outlives its event
        assert(mods[i][p](mods[i]) == (case.yes[p] == true), string.format("mod %x %s", case.mod, p))
    end
end
-- a KeyMod method on another value is the kit's type error
expect_error(function() mods[1].isShift(stage) end, "bad argument #1 to 'isShift' (oxy.KeyMod expected, got ")
expect_error(function() oxy.KeyMod() end, "attempt to call")

-- A key event sent by a script (dispatchEvent) reaches the key listeners as
-- a KeyEvent, as the engine's do; without SDL data behind it each of its
-- getters says so, while the inherited Event members answer.
stage:removeEvents(0x44454B0A)
stage:removeEvents(0x55454B0A)
for _, id in ipairs({0x44454B0A, 0x55454B0A}) do
    local seen
    local _, listener = stage:addEvent(id, function(_, e)
        seen = {cls = getmetatable(e), engineType = oxy.Event.getType(e), phase = e:getPhase(), errors = {}}
        for _, getter in ipairs({"getType", "getState", "getRepeat", "getScanCode", "getSym", "getMod"}) do
            local ok, message = pcall(e[getter], e)
            seen.errors[getter] = not ok and message or "answered"
        end
    end)
    assert(stage:dispatchEvent(id) == stage)
    assert(seen, string.format("%x: the listener ran", id))
    assert(seen.cls == events[1].cls, string.format("%x: a KeyEvent, as the engine sends", id))
    assert(seen.engineType == id and seen.phase == 2)
    for getter, message in pairs(seen.errors) do
        assert(message:find("key event without its SDL event", 1, true), getter .. ": " .. message)
    end
    stage:removeEvent(listener)
end
-- Any other id a script sends stays a plain Event.
local other
local _, otherListener = stage:addEvent(0x44454B0B, function(_, e) other = e.getScanCode end)
stage:dispatchEvent(0x44454B0B)
assert(other == nil)
stage:removeEvent(otherListener)
