-- The demo's service screen on a real stage, its key coming through the
-- engine core as SDL hands it on: F3 opens the screen, whose window takes
-- the focus as it appears, and F3 closes it again without a click outside
-- it; keys of the game and the host (a letter, Left-Ctrl+F12) reach the
-- stage's listeners meanwhile.
sram = setmetatable({
    loaded = function() return true end,
    getCredit = function() return 1500 end,
    getCounters = function() return {meter_left_in = 3, meter_left_out = 1, meter_left_bet = 20, meter_left_win = 9} end,
    statAdmin = function() return {total_in = {v = 1600}, total_out = {v = 100}} end,
    getMeters = function() return {eeprom_in = 1600, eeprom_out = 100} end,
}, {__index = function(_, key) if key == 'setting1' then return 7 end end})
local stage = imguitest.stage()
local heard = {}
stage:addOnKeyDown(function(_, e) heard[#heard + 1] = e:getScanCode() end)
-- what the screen logs as it opens (this world has no logger of its own)
local logged = {}
if not oxy.log then rawset(oxy, 'log', function(...) logged[#logged + 1] = table.concat({...}) end) end
-- the game's own figures (the demo's accounts.lua keeps them in a file)
package.loaded.accounts = {figures = function() return sram.getCredit(), 40, 18 end}
local service = load(imguitest.demoScript('service_screen.lua'), '=service_screen')()
local screen = service.build(stage)
assert(screen and not screen:getVisible())

local function frame() imguitest.frame(screen) imguitest.update(screen) end
local function press(name, modifier)
    local code = imguitest.scancode(name)
    imguitest.deliver('key', code, true, modifier)
    imguitest.deliver('key', code, false, modifier)
    frame()
    return code
end

frame()
for round = 1, 2 do
    press('F3')
    assert(screen:getVisible(), 'round ' .. round .. ': F3 opens the screen')
    frame()
    frame()
    assert(imguitest.windowFocused(screen), 'round ' .. round .. ': the screen has the focus')
    heard = {}
    local letter = press('A')
    local quit = press('F12', 'lctrl')
    assert(heard[1] == letter and heard[2] == quit, 'round ' .. round .. ': the game and the host hear their keys')
    press('F3')
    assert(not screen:getVisible(), 'round ' .. round .. ': F3 closes the screen it opened')
end

screen:setParent(nil)
imguitest.dropStage()
