-- The demo's service screen over a stand-in accounting memory: hidden until
-- F3, then the meters, the event log and the setting's slider each frame;
-- F3 again hides it and no frame runs.
local setting = 7
sram = setmetatable({
    loaded = function() return true end,
    getCredit = function() return 1500 end,
    getCounters = function() return {meter_left_in = 3, meter_left_out = 1, meter_left_bet = 20, meter_left_win = 9} end,
    logEvents = function() return {{n = 1, i = 2, v = 500}, {n = 2, i = 3, v = 100}} end,
    logEventName = function(i) return 'event kind ' .. i end,
    statAdmin = function() return {total_in = {v = 1600}, total_out = {v = 100}} end,
    getMeters = function() return {eeprom_in = 1600, eeprom_out = 100} end,
}, {
    __index = function(_, key) if key == 'setting1' then return setting end end,
    __newindex = function(_, key, value) if key == 'setting1' then setting = value end end,
})
local handler
local stage = oxy.Stage()
-- the key listener the screen adds is kept here, to be called with F3
rawset(getmetatable(stage), 'addOnKeyDown', function(_, fn) handler = fn end)
-- what the screen logs as it opens (this world has no logger of its own)
local logged = {}
if not oxy.log then rawset(oxy, 'log', function(...) logged[#logged + 1] = table.concat({...}) end) end
-- the game's own figures (the demo's accounts.lua keeps them in a file)
package.loaded.accounts = {figures = function() return sram.getCredit(), 40, 18 end}
local service = load(imguitest.demoScript('service_screen.lua'), '=service_screen')()
local screen = service.build(stage, 0, 0, 800, 480)
assert(screen and not screen:getVisible())

local F3 = {getScanCode = function() return oxy.KeyScanCode and oxy.KeyScanCode.F3 or 60 end,
            getRepeat = function() return 0 end}
handler(nil, F3)
assert(screen:getVisible())
assert(#logged == 1 and logged[1]:find("played (the game's count) 40, won (the game's count) 18", 1, true), logged[1])
imguitest.frame(screen)
imguitest.frame(screen)
assert(ImGui.GetFrameCount() == 2)
handler(nil, F3)
assert(not screen:getVisible())
imguitest.frame(screen)
assert(ImGui.GetFrameCount() == 2)
assert(setting == 7)
