-- The main world of the sweep: the ImGui names in the frames of an
-- oxy.ImGuiActor on the stage, then every other name in update frames,
-- while a script thread sweeps its own world; then the terminal ends.
local lists = dofile("sweep/lists.lua")
local sweep = dofile("sweep/sweep.lua")

-- A second start of this script is a world the host rebuilt after a failure.
-- It notes the last call of each of the first world's logs.
if oxy.memory.sweepStarted then
    local note = io.open("sweep/rebuilt.log", "a")
    for _, log in ipairs({"sweep/imgui.log", "sweep/main.log"}) do
        local last = {}
        for line in io.lines(log) do
            last[#last + 1] = line
            if #last > 60 then
                table.remove(last, 1)
            end
        end
        note:write("the world was rebuilt; the last lines of " .. log .. ":\n  " .. table.concat(last, "\n  ") .. "\n")
    end
    note:close()
    oxy.Run("_exit")()
    return
end
oxy.memory.sweepStarted = true

-- Run by hand, the terminal's argument "sweep_only='oxy.Actor'" sweeps only
-- the names that begin so, in both worlds, to look into one fault.
local only = oxy.getParameter("sweep_only")
local function taken(name)
    return not only or name:sub(1, #only) == only
end
local walk = "sweep/walk_names.lua"
local function isImGui(name)
    return name:sub(1, 6) == "ImGui."
end
local stage = oxy.getStage()
local screen = oxy.ImGuiActor()
screen:setParent(stage)
local imgui = sweep.new {log = "sweep/imgui.log", walk = walk, lists = lists,
                         take = function(name) return isImGui(name) and taken(name) end}
-- The other names come after the ImGui names: the screen's own methods
-- (setRender) may then end its frames.
local objects = sweep.ordinaryObjects()
objects[#objects + 1] = screen
local others = sweep.new {log = "sweep/main.log", walk = walk, lists = lists, objects = objects,
                          take = function(name) return not isImGui(name) and taken(name) end}

local job = oxy.os.Thread("/sweep/thread_world")
local threadDone = job:send(only or "")

-- Each frame makes a number of calls, the same in every run, so that a
-- fault that shows in a later frame shows in every run. A call that leaves
-- a window, a child or a stack open makes the window's End raise: the frame
-- then ends there, and the actor closes what is open.
local callsInAFrame = 300
local imguiDone, othersDone, finished = false, false, false
local frame = 0
local updates, renders = 0, 0

local function imguiBatch()
    local made = 0
    repeat
        made = made + 1
        if not pcall(ImGui.Begin, "sweep") then
            return
        end
        if not imgui.step() then
            imguiDone = true
            imgui.finish()
        end
        if not pcall(ImGui.End) then
            return
        end
    until imguiDone or made == callsInAFrame
end

local function othersBatch()
    frame = frame + 1
    others.note("frame " .. frame .. " at " .. oxy.getTimeMS() .. " ms (renders " .. renders .. ")")
    for _ = 1, callsInAFrame do
        if othersDone then
            break
        end
        if not others.step() then
            othersDone = true
            others.finish()
        end
    end
    if not finished and othersDone and not threadDone:busy() then
        finished = true
        oxy.Run("_exit")()
    end
end

-- The sweep runs from the frame's update and from the screen's render. A
-- call may remove the one (AppEvents:removeEvent, ImGuiActor:setRender,
-- the stage's removeChildren): the other then puts it back, and makes the
-- calls of the frame while the update is away.
local rendersSeen, updatesSeen = 0, -1
local render
local function update()
    updates = updates + 1
    if renders == rendersSeen then
        pcall(function()
            if screen:getParent() == nil then
                screen:setParent(stage)
            end
            screen:setRender(render)
        end)
    end
    rendersSeen = renders
    if imguiDone then
        othersBatch()
    end
end
render = function()
    renders = renders + 1
    local updateAway = updates == updatesSeen
    updatesSeen = updates
    if updateAway then
        pcall(function() oxy.getAppEvents():addOnUpdate(update) end)
    end
    if not imguiDone then
        imguiBatch()
    elseif updateAway then
        othersBatch()
    end
end
screen:setRender(render)
oxy.getAppEvents():addOnUpdate(update)
