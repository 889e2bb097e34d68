-- ImGui.InputText as its row says: with InputTextFlags.EnterReturnsTrue the
-- first result is true only in the frame Enter is pressed, while the text
-- result follows every edit; a text is as long as the script makes it or
-- types it, up to its first zero byte.
local actor = oxy.ImGuiActor()
local Flags = ImGui.InputTextFlags
local field = {}
local state = {text = 'ab', flags = Flags.EnterReturnsTrue}
local log = {}

actor:setRender(function()
    ImGui.SetNextWindowPos(0, 0)
    ImGui.SetNextWindowSize(400, 300)
    ImGui.Begin('Entry', nil, ImGui.WindowFlags.NoDecoration)
    local changed
    changed, state.text = ImGui.InputText('Name', state.text, state.flags)
    log[#log + 1] = {changed = changed, text = state.text}
    local x1, y1 = ImGui.GetItemRectMin()
    local x2, y2 = ImGui.GetItemRectMax()
    field.x, field.y = (x1 + x2) // 2, (y1 + y2) // 2
    ImGui.End()
end)

local function frame() imguitest.frame(actor) imguitest.update(actor) end
local function last() return log[#log] end

frame()
imguitest.event('move', field.x, field.y)
imguitest.event('down', 1, field.x, field.y)
frame()
imguitest.event('up', 1, field.x, field.y)
frame()
-- each edit comes back as the text at once, with false
imguitest.event('text', 'c')
frame()
assert(last().changed == false and last().text == 'abc', tostring(last().changed) .. ' ' .. last().text)
imguitest.event('text', 'd')
frame()
assert(last().changed == false and last().text == 'abcd', last().text)
-- Enter: true, in that frame only
local enter = imguitest.scancode('Return')
imguitest.event('key', enter, true)
frame()
assert(last().changed == true and last().text == 'abcd', tostring(last().changed) .. ' ' .. last().text)
imguitest.event('key', enter, false)
frame()
assert(last().changed == false, 'true once')

local function click(x, y)
    imguitest.event('move', x, y)
    imguitest.event('down', 1, x, y)
    frame()
    imguitest.event('up', 1, x, y)
    frame()
end
local function press(name)
    imguitest.event('key', imguitest.scancode(name), true)
    frame()
    imguitest.event('key', imguitest.scancode(name), false)
    frame()
end

-- Enter gave the keyboard up: the script's text is taken again
state.text = 'set by the script'
frame()
assert(last().text == 'set by the script', last().text)
-- while the field has the keyboard it keeps its own text, whatever the
-- script passes, until it gives the keyboard up (a click elsewhere)
click(field.x, field.y)
press('End')
imguitest.event('text', '!')
frame()
assert(last().text == 'set by the script!', last().text)
state.text = 'replaced'
frame()
assert(last().text == 'set by the script!', 'the field kept its text: ' .. last().text)
click(200, 250)
state.text = 'replaced'
frame()
assert(last().text == 'replaced', last().text)

-- no length limit of its own: a long text comes back whole, and typing
-- onto it makes it longer
state.flags = 0
for _, n in ipairs({1000, 100000, 2000000}) do
    state.text = string.rep('x', n)
    frame()
    assert(#last().text == n, n .. ': ' .. #last().text)
    click(field.x, field.y)
    press('End')
    imguitest.event('text', 'y')
    frame()
    assert(#last().text == n + 1 and last().text:sub(-2) == 'xy' and last().changed == true, n .. ': ' .. #last().text)
    click(200, 250)
end
-- the text ends at its first zero byte
state.text = 'before\0after'
frame()
assert(last().text == 'before', last().text)
