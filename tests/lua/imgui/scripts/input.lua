-- Widgets driven by SDL events through the actor's hook: a click on a
-- button, typing into a text input, a slider set by the mouse, a checkbox
-- and a combo; which events the hook takes from the engine.
local actor = oxy.ImGuiActor()
local rects = {}
local results = {}
local state = {text = 'ab', value = 0.0, on = false, mode = 1}

local function remember(name)
    local x1, y1 = ImGui.GetItemRectMin()
    local x2, y2 = ImGui.GetItemRectMax()
    rects[name] = {x = (x1 + x2) // 2, y = (y1 + y2) // 2, x1 = x1, x2 = x2 // 1}
end

actor:setRender(function()
    ImGui.SetNextWindowPos(0, 0)
    ImGui.SetNextWindowSize(400, 300)
    ImGui.Begin('Service', nil, ImGui.WindowFlags.NoDecoration)
    results.pressed = ImGui.Button('Pay out')
    remember('button')
    results.changed, state.text = ImGui.InputText('Name', state.text)
    remember('input')
    results.width = ImGui.CalcItemWidth()
    local moved
    moved, state.value = ImGui.SliderFloat('Volume', state.value, 0, 10)
    results.moved = results.moved or moved
    remember('slider')
    local toggled
    toggled, state.on = ImGui.Checkbox('Sound', state.on)
    remember('checkbox')
    ImGui.End()
end)

local function frame() imguitest.frame(actor) imguitest.update(actor) end
local function click(name, x)
    local r = rects[name]
    imguitest.event('move', x or r.x, r.y)
    imguitest.event('down', 1, x or r.x, r.y)
    frame()
    imguitest.event('up', 1, x or r.x, r.y)
    frame()
end

frame()
assert(results.pressed == false)
-- before any capture, mouse events reach the engine
assert(imguitest.event('move', 5000, 5000) == false)

click('button')
assert(results.pressed == true, 'the button was clicked')
frame()
assert(results.pressed == false)

-- typing into the input after a click on it
click('input')
imguitest.event('text', 'cd')
frame()
assert(state.text == 'abcd', state.text)
assert(results.changed == true)
-- while the input has the keyboard, keys and text are taken from the engine
assert(imguitest.event('text', 'e') == true)
assert(imguitest.event('key', imguitest.scancode('Backspace'), true) == true)
frame()
imguitest.event('key', imguitest.scancode('Backspace'), false)
frame()
assert(state.text == 'abcd', state.text)
-- window events always pass
assert(imguitest.event('window') == false)

-- the slider takes the value under the mouse
local r = rects.slider
click('slider', r.x1 + (results.width - 4) // 1)
assert(state.value > 9, state.value)
assert(results.moved)

click('checkbox')
assert(state.on == true)

-- a frame without an ImGui frame gives the engine its input back
imguitest.event('move', rects.button.x, rects.button.y)
frame()
assert(imguitest.event('move', rects.button.x, rects.button.y) == true)
imguitest.update(actor)
imguitest.update(actor)
assert(imguitest.event('move', rects.button.x, rects.button.y) == false)
