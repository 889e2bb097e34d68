-- The demo scene: a panel with spinning and sliding sprites, a title, a
-- counter and a button that reacts to touches with a tween and a sound.
-- Each part is built only when its Lua classes are part of this build, so
-- the demo runs (with less to show) on any build of the terminal.
local button = require("button")
local sound = require("sound")

local scene = {}

local function available(...)
    for _, name in ipairs({ ... }) do
        if oxy[name] == nil then
            return false
        end
    end
    return true
end

local function rect(parent, x, y, w, h, color)
    local r = oxy.ColorRectSprite()
    r:setPosition(x, y)
    r:setSize(w, h)
    r:setColor(color)
    r:setParent(parent)
    return r
end

local function text(parent, x, y, w, h, content, size)
    if not available("TextField") then
        return nil
    end
    local t = oxy.TextField()
    if size and t.setFontSize then
        t:setFontSize(size)
    end
    t:setPosition(x, y)
    t:setSize(w, h)
    t:setText(content)
    t:setParent(parent)
    return t
end

-- Tweens that run for ever: a spinning square and one that slides to and fro.
local function animate(spinner, slider, width)
    local spin = oxy.Actor.TweenRotationDegrees(360)
    spin:setDuration(3000)
    spin:setLoops(-1)
    spinner:addTween(spin)

    local slide = oxy.Actor.TweenX(width - 140)
    slide:setDuration(2000)
    slide:setLoops(-1)
    slide:setTwoSides(true)
    slider:addTween(slide)
end

function scene.build()
    if not available("getStage", "ColorRectSprite") then
        oxy.log("demo: the scene classes are not part of this build; showing the background only")
        return
    end
    local stage = oxy.getStage()
    local w, h = stage:getW(), stage:getH()

    local panel = rect(stage, 40, 40, w - 80, h - 80, 0x2E4A7AFF)
    panel:setName("panel")

    local spinner = rect(panel, 120, 140, 80, 80, 0xF2B134FF)
    spinner:setAnchor(0.5, 0.5)
    spinner:setName("spinner")
    local slider = rect(panel, 40, h - 200, 60, 40, 0x4CB572FF)
    slider:setName("slider")
    if available("Actor") and oxy.Actor.TweenX then
        animate(spinner, slider, w - 80)
    end

    text(panel, 20, 16, w - 120, 40, "QUVA terminal demo", 36)
    local counter = text(panel, 20, 60, w - 120, 30, "touches: 0", 24)

    local touches = 0
    -- The bundle names the file "sounds/click.ogg"; the sound classes add "ogg".
    local click = sound.load("sounds/click.")
    button.make(panel, w - 320, 120, 200, 80, "touch me", function(b)
        touches = touches + 1
        oxy.log("demo: button touched, ", touches, " touches")
        if counter then
            counter:setText("touches: " .. touches)
        end
        sound.play(click)
    end)
end

return scene
