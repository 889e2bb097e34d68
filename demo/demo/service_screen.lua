-- The service screen: an attendant's page drawn with ImGui over the game,
-- opened and closed by F3. It shows the credit, what the game counted as
-- played and won, the money in and out of the accounting memory's meters and
-- the pulses still to go out to the cabinet's meters, the event log in a
-- table, and changes a setting of the service scripts' own (sram.setting1)
-- through a slider. Left out when the build has no ImGui or no accounting
-- memory.
local accounts = require("accounts")

local service = {}

-- Played and won are the game's own figures (accounts.lua): the accounting
-- memory has no totals of bets and wins, and its bet and win counters fall
-- back to 0 once the board has sent them to the meters.
local function meters()
    local credit, played, won = accounts.figures()
    local admin, lifetime, counters = sram.statAdmin(), sram.getMeters(), sram.getCounters()
    return {
        {"credit", credit},
        {"played (the game's count)", played},
        {"won (the game's count)", won},
        {"money in since clearing", admin.total_in.v},
        {"money out since clearing", admin.total_out.v},
        {"money in, lifetime", lifetime.eeprom_in},
        {"money out, lifetime", lifetime.eeprom_out},
        {"bet pulses still to go to the meter", counters.meter_left_bet},
        {"win pulses still to go to the meter", counters.meter_left_win},
    }
end

-- What the screen shows, in the log as it opens.
local function describe()
    local shown = {}
    for _, meter in ipairs(meters()) do
        shown[#shown + 1] = string.format("%s %d", meter[1], meter[2] or 0)
    end
    return table.concat(shown, ", ")
end

local function drawMeters()
    if ImGui.BeginTable("meters", 2, ImGui.TableFlags.Borders | ImGui.TableFlags.RowBg) then
        for _, meter in ipairs(meters()) do
            ImGui.TableNextRow()
            ImGui.TableSetColumnIndex(0)
            ImGui.TextUnformatted(meter[1])
            ImGui.TableSetColumnIndex(1)
            ImGui.Text("%d", meter[2] or 0)
        end
        ImGui.EndTable()
    end
end

local function drawEvents()
    local events = sram.logEvents and sram.logEvents() or {}
    local flags = ImGui.TableFlags.Borders | ImGui.TableFlags.RowBg | ImGui.TableFlags.ScrollY
    if ImGui.BeginTable("events", 3, flags, 0, 180) then
        ImGui.TableSetupScrollFreeze(0, 1)
        ImGui.TableSetupColumn("no.")
        ImGui.TableSetupColumn("event")
        ImGui.TableSetupColumn("value")
        ImGui.TableHeadersRow()
        for i = #events, 1, -1 do
            local e = events[i]
            ImGui.TableNextRow()
            ImGui.TableSetColumnIndex(0)
            ImGui.Text("%d", e.n)
            ImGui.TableSetColumnIndex(1)
            ImGui.TextUnformatted(sram.logEventName and sram.logEventName(e.i) or ("event " .. e.i))
            ImGui.TableSetColumnIndex(2)
            ImGui.Text("%d", e.v)
        end
        ImGui.EndTable()
    end
end

local function drawSetting()
    local changed, value = ImGui.SliderInt("setting 1", sram.setting1 % 101, 0, 100)
    if changed then
        sram.setting1 = math.tointeger(value)
    end
end

-- ImGui lays its windows out in the window's pixels, not in the stage's
-- units: the screen takes ImGui's own display less a margin, whatever the
-- stage's scale.
local MARGIN = 20

local function draw()
    local view = ImGui.GetMainViewport()
    ImGui.SetNextWindowPos(view.WorkPos_x + MARGIN, view.WorkPos_y + MARGIN, ImGui.Cond.Appearing)
    ImGui.SetNextWindowSize(view.WorkSize_x - 2 * MARGIN, view.WorkSize_y - 2 * MARGIN, ImGui.Cond.Appearing)
    ImGui.Begin("Service (F3 closes)", nil, ImGui.WindowFlags.NoCollapse)
    if ImGui.CollapsingHeader("Credit and meters", ImGui.TreeNodeFlags.DefaultOpen) then
        drawMeters()
    end
    if ImGui.CollapsingHeader("Event log", ImGui.TreeNodeFlags.DefaultOpen) then
        drawEvents()
    end
    if ImGui.CollapsingHeader("Settings", ImGui.TreeNodeFlags.DefaultOpen) then
        drawSetting()
    end
    ImGui.End()
end

-- Adds the screen, hidden, over `stage`.
function service.build(stage)
    if not (oxy.ImGuiActor and ImGui and sram and sram.loaded and sram.loaded() and stage.addOnKeyDown) then
        oxy.log("demo: no service screen in this build")
        return nil
    end
    local screen = oxy.ImGuiActor()
    screen:setName("service screen")
    screen:setPriority(30000)
    screen:setVisible(false)
    screen:setParent(stage)
    local F3 = oxy.KeyScanCode and oxy.KeyScanCode.F3 or 60
    stage:addOnKeyDown(function(_, e)
        if e:getScanCode() == F3 and e:getRepeat() == 0 then
            local open = not screen:getVisible()
            screen:setVisible(open)
            screen:setRender(open and draw or nil)
            if open then
                oxy.log("demo: service screen shows ", describe())
            end
        end
    end)
    return screen
end

return service
