-- The demo scene: a panel with a spinning sprite whose colour breathes
-- through a shader piece and a sliding sprite, a row of
-- stones and a turning coin from the atlas that the build packed, the title
-- in the bundle's bitmap font, a counter and a button that reacts to
-- touches with a tween and a sound, the touches of all runs, kept in flat
-- memory, the count of a script thread, the credit with two meters from
-- the accounting memory, with buttons that book a bill, a bet and a win, and
-- the game board's state. Each part is built only when its
-- Lua classes (and resources) are part of this build, so the demo runs (with
-- less to show) on any build of the terminal.
local accounts = require("accounts")
local art = require("art")
local button = require("button")
local counter = require("counter")
local sound = require("sound")
local strip = require("strip")
local worker = require("worker")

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

-- Tweens that run for ever: a spinning actor and one that slides to and fro.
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

-- A shader piece that lets the actor's own colour breathe: its "glow"
-- parameter goes from 1 down to 0.55 and back, for ever.
local function breathe(actor)
    local piece = oxy.ShaderBasePre()
    piece:setSource([[
uniform mediump float glow;
lowp vec4 modify_base_pre(lowp vec4 base) { return vec4(base.rgb * glow, base.a); }
]])
    piece:setUniform("glow", 1)
    local glow = oxy.ShaderBasePre.TweenUniform("glow", 0.55)
    glow:setDuration(1500)
    glow:setLoops(-1)
    glow:setTwoSides(true)
    piece:addTween(glow)
    actor:setShaderBasePre(piece)
end

-- The accounting buttons, in the panel's coordinates: a column right of the
-- stones, below the touch button.
scene.ACCOUNTS = {x = 300, y = 220, step = 80, w = 180, h = 60}

-- The game board's state in one line; on a machine without the board it
-- says that the board is not found. Between two tries to find it the board
-- is only waiting, so the last failure stays on the line until it connects.
local function showBoard(panel, w)
    if not (oxy.x_board and oxy.getAppEvents) then
        return
    end
    oxy.x_board.init()
    local line = text(panel, 20, 230, w - 120, 30, "game board: waiting for connection", 18)
    local shown, failed
    oxy.getAppEvents():addOnUpdate(function()
        local status = oxy.x_board.getStatus()
        if status.info == "waiting for connection" and failed then
            return
        end
        local now = "game board: " .. (status.error or status.info)
        if now == shown then
            return
        end
        if status.error and not failed then
            oxy.log("demo: ", now)
        end
        failed = status.error ~= nil
        shown = now
        if line then
            line:setText(now)
        end
    end)
end

-- The credit and its meters, and one button per booking.
local function showAccounts(panel, w)
    local kept = accounts.open()
    if not kept then
        return
    end
    local figures = text(panel, 180, 120, 520, 30, kept.describe(), 20)
    local place = scene.ACCOUNTS
    local buttons = {
        {"insert", "insert " .. accounts.INSERT},
        {"bet", "bet " .. accounts.BET},
        {"win", "win " .. accounts.WIN},
    }
    for i, b in ipairs(buttons) do
        button.make(panel, w - place.x, place.y + (i - 1) * place.step, place.w, place.h, b[2], function()
            local now = kept.book(b[1])
            if figures then
                figures:setText(now)
            end
        end)
    end
end

-- Where the parts from the bundle go, in the panel's coordinates.
scene.TITLE = {x = 20, y = 10}
scene.STONES = {x = 200, y = 260, step = 90}
scene.COIN = {x = 620, y = 268}
scene.PRIMES_BAR = {x = 40, y = 250}
scene.STRIP = {x = 100, y = 330, w = 460, h = 70}

-- The parts that come from the bundle, once it has arrived.
local function showArt(panel, spinner, slider, a)
    -- The spinning and the sliding sprite show stones now.
    a.sprite(spinner, 1, 8, 8)
    a.sprite(slider, 2, -2, -12)
    for i, id in ipairs(a.layout.gems) do
        a.sprite(panel, id, scene.STONES.x + (i - 1) * scene.STONES.step, scene.STONES.y)
    end
    local coin = a.sprite(panel, a.layout.coin.first, scene.COIN.x, scene.COIN.y)
    coin:setName("coin")
    a.spin(coin, 4)
    local title = oxy.TextField():setFont(a.font):setFontSize(a.layout.fontSize)
    title:setPosition(scene.TITLE.x, scene.TITLE.y)
    title:setSize(900, 60)
    if oxy.HAlign and title.setAlign then
        title:setAlign(oxy.VAlign.TOP, oxy.HAlign.LEFT)
    end
    title:setText("QUVA TERMINAL DEMO")
    title:setName("title")
    title:setParent(panel)
    worker.bar(panel, a.atlas:getFrame(a.layout.gems[1]), scene.PRIMES_BAR.x, scene.PRIMES_BAR.y)
    local place = scene.STRIP
    strip.make(panel, a.atlas, #a.layout.pictures, place.x, place.y, place.w, place.h)
    oxy.log("demo: pictures and title from the bundle shown")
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
    if available("ShaderBasePre") then
        breathe(spinner)
    else
        oxy.log("demo: no shader pieces in this build; the spinner keeps its colour")
    end

    local touchText = text(panel, 20, 60, w - 120, 30, "touches: 0", 24)
    local kept = counter.open()
    local keptText = kept and text(panel, 20, 90, w - 120, 30, "all runs: " .. kept.total(), 18)
    worker.show(text(panel, 20, 200, w - 120, 30, "", 20))

    local touches = 0
    -- The bundle names the file "sounds/click.ogg"; the sound classes add "ogg".
    local click = sound.load("sounds/click.")
    button.make(panel, w - 320, 120, 200, 80, "touch me", function(b)
        touches = touches + 1
        oxy.log("demo: button touched, ", touches, " touches")
        if touchText then
            touchText:setText("touches: " .. touches)
        end
        if kept then
            local total = kept.add()
            oxy.log("demo: ", total, " touches over all runs")
            if keptText then
                keptText:setText("all runs: " .. total)
            end
        end
        sound.play(click)
    end)

    showAccounts(panel, w)
    showBoard(panel, w)

    if available("Sprite", "TextField") then
        art.load(function(a) showArt(panel, spinner, slider, a) end)
    end
end

return scene
