-- After a click into an ImGui window or its text input, the actor leaves
-- the stage: the engine gets its input back, touches reach the game's
-- actors and keys the stage's listeners. Back on the stage, ImGui takes
-- its input again. The events go through the engine core as SDL hands them
-- on.
local stage = imguitest.stage()
local game = oxy.Actor()
game:setSize(10000, 10000)
game:setParent(stage)
local touches, keys = 0, 0
game:addOnTouchDown(function() touches = touches + 1 end)
stage:addOnKeyDown(function() keys = keys + 1 end)

local actor = oxy.ImGuiActor()
local text = ''
local at = {}
actor:setRender(function()
    ImGui.SetNextWindowPos(0, 0)
    ImGui.SetNextWindowSize(400, 300)
    ImGui.Begin('Service', nil, ImGui.WindowFlags.NoDecoration)
    ImGui.Text('meters')
    local _
    _, text = ImGui.InputText('Name', text)
    local x1, y1 = ImGui.GetItemRectMin()
    at.input = {x1 // 1 + 5, y1 // 1 + 5}
    ImGui.End()
end)
at.window = {300, 250}

local function frame() imguitest.frame(actor) imguitest.update(actor) end
local function click(x, y)
    imguitest.deliver('move', x, y)
    frame()
    imguitest.deliver('down', 1, x, y)
    frame()
    imguitest.deliver('up', 1, x, y)
    frame()
end
local A = imguitest.scancode('A')
local function press()
    imguitest.deliver('key', A, true)
    imguitest.deliver('key', A, false)
end

local function intoWindow() click(at.window[1], at.window[2]) end
local function intoInput()
    click(at.input[1], at.input[2])
    imguitest.deliver('text', 'x')
    frame()
    assert(text:sub(-1) == 'x', 'the text input has the keyboard')
end

local holder = oxy.Actor()
local ways = {
    {'setParent(nil)', function() actor:setParent(stage) end, function() actor:setParent(nil) end},
    {'its parent leaves', function() actor:setParent(holder) holder:setParent(stage) end,
     function() holder:setParent(nil) end},
}

frame()
for _, way in ipairs(ways) do
    for _, into in ipairs({intoWindow, intoInput}) do
        way[2]()
        frame()
        into()
        touches, keys = 0, 0
        -- while ImGui has them, the game hears neither; a key only while
        -- the text input has the keyboard (a focused window keeps none)
        imguitest.deliver('down', 1, at.window[1], at.window[2])
        imguitest.deliver('up', 1, at.window[1], at.window[2])
        press()
        local kept = into == intoInput
        assert(touches == 0 and keys == (kept and 0 or 1), way[1] .. ': ImGui takes its input')

        way[3]()
        imguitest.deliver('down', 1, at.window[1], at.window[2])
        imguitest.deliver('up', 1, at.window[1], at.window[2])
        press()
        assert(touches == 1, way[1] .. ': a touch reaches the game (' .. touches .. ')')
        assert(keys == (kept and 1 or 2), way[1] .. ': a key reaches the stage (' .. keys .. ')')
    end
end

-- back on the stage, a click into the window is ImGui's again
actor:setParent(stage)
frame()
touches = 0
click(at.window[1], at.window[2])
assert(touches == 0)

actor:setParent(nil)
game:setParent(nil)
imguitest.dropStage()
