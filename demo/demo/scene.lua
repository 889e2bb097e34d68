-- The demo scene: a panel with a spinning sprite whose colour breathes
-- through a shader piece and a sliding sprite, a row of
-- stones and a turning coin from the atlas that the build packed, the title
-- in the bundle's bitmap font, a counter and a button that reacts to
-- touches with a tween and a sound, the touches of all runs, kept in flat
-- memory, the count of a script thread, the credit with two meters from
-- the accounting memory, with buttons that book a bill, a bet and a win (a
-- win bursts particles from the coin), the
-- game board's state, and the event log, pages and tagged text of the
-- engine extensions. Each part is built only when its
-- Lua classes (and resources) are part of this build, so the demo runs (with
-- less to show) on any build of the terminal.
local accounts = require("accounts")
local art = require("art")
local button = require("button")
local counter = require("counter")
local extensions = require("extensions")
local layout = require("layout")
local particles = require("particles")
local sound = require("sound")
local pictureStrip = require("strip")
local services = require("services")
local skeleton = require("skeleton")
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

-- Tweens that run for ever: a spinning actor and one that slides to and fro
-- up to `to`.
local function animate(spinner, slider, to)
    local spin = oxy.Actor.TweenRotationDegrees(360)
    spin:setDuration(3000)
    spin:setLoops(-1)
    spinner:addTween(spin)

    local slide = oxy.Actor.TweenX(to)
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

-- The game board's state in one line; on a machine without the board it
-- says that the board is not found. Between two tries to find it the board
-- is only waiting, so the last failure stays on the line until it connects.
local function showBoard(panel, w, lineNumber)
    if not (oxy.x_board and oxy.getAppEvents) then
        return
    end
    oxy.x_board.init()
    local x, y, lw, lh = layout.line(w, lineNumber)
    local line = text(panel, x, y, lw, lh, "game board: waiting for connection", 18)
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
local function showAccounts(panel, w, lineNumber)
    local kept = accounts.open()
    if not kept then
        return
    end
    local x, y, lw, lh = layout.line(w, lineNumber)
    local figures = text(panel, x, y, lw, lh, kept.describe(), 20)
    local buttons = {
        {"insert", "insert " .. accounts.INSERT},
        {"bet", "bet " .. accounts.BET},
        {"win", "win " .. accounts.WIN},
    }
    for i, b in ipairs(buttons) do
        local bx, by, bw, bh = layout.bookingButton(w, i)
        button.make(panel, bx, by, bw, bh, b[2], function()
            local now = kept.book(b[1])
            if figures then
                figures:setText(now)
            end
        end)
    end
end

-- The parts that come from the bundle, once it has arrived, in the strip.
local function showArt(panel, spinner, slider, a, strip, w)
    -- The spinning and the sliding sprite show stones now.
    a.sprite(spinner, 1, 8, 8)
    a.sprite(slider, 2, -2, -12)
    for i, id in ipairs(a.layout.gems) do
        a.sprite(panel, id, strip.stones.x + (i - 1) * strip.stones.step, strip.stones.y)
    end
    local coin = a.sprite(panel, a.layout.coin.first, strip.coin.x, strip.coin.y)
    coin:setName("coin")
    a.spin(coin, 4)
    particles.fromCoin(coin, a)
    local title = oxy.TextField():setFont(a.font):setFontSize(a.layout.fontSize)
    local at = layout.title(oxy.getStage())
    title:setPosition(at.x, at.y)
    title:setSize(w - at.x - 20, 60)
    if oxy.HAlign and title.setAlign then
        title:setAlign(oxy.VAlign.TOP, oxy.HAlign.LEFT)
    end
    title:setText("QUVA TERMINAL DEMO")
    -- Right of the statistics overlay the title may not have room for the
    -- font's own size (an 800-wide stage): it is drawn as large as fits.
    local room, wide = w - at.x - 20, title:getTextRect():getW()
    if wide > room then
        title:setFontSize(math.floor(a.layout.fontSize * room / wide))
    end
    title:setName("title")
    title:setParent(panel)
    local bar = strip.primesBar
    worker.bar(panel, a.atlas:getFrame(a.layout.gems[1]), bar.x, bar.y, bar.size)
    local pictures = strip.pictures
    pictureStrip.make(panel, a.atlas, #a.layout.pictures, pictures.x, pictures.y, pictures.w, pictures.h)
    skeleton.show(panel, strip.skeleton)
    oxy.log("demo: pictures and title from the bundle shown")
end

function scene.build()
    if not available("getStage", "ColorRectSprite") then
        oxy.log("demo: the scene classes are not part of this build; showing the background only")
        return
    end
    local stage = oxy.getStage()
    local w, h = stage:getW(), stage:getH()
    layout.fit(stage)

    local mx, my = layout.MARGIN.x, layout.MARGIN.y
    local panel = rect(stage, mx, my, w - 2 * mx, h - 2 * my, 0x2E4A7AFF)
    panel:setName("panel")
    w, h = w - 2 * mx, h - 2 * my  -- from here on, the panel's size

    -- The lines: touches, all runs, credit, the script thread, the game board.
    local LINE_TOUCHES, LINE_ALL_RUNS, LINE_CREDIT, LINE_WORKER, LINE_BOARD, LINES = 1, 2, 3, 4, 5, 5
    local strip = layout.strip(w, h, LINES)
    local spinner = rect(panel, strip.spinner.x, strip.spinner.y, 80, 80, 0xF2B134FF)
    spinner:setAnchor(0.5, 0.5)
    spinner:setName("spinner")
    local slider = rect(panel, strip.slider.x, strip.slider.y, 60, 40, 0x4CB572FF)
    slider:setName("slider")
    if available("Actor") and oxy.Actor.TweenX then
        animate(spinner, slider, strip.slider.to)
    end
    if available("ShaderBasePre") then
        breathe(spinner)
    else
        oxy.log("demo: no shader pieces in this build; the spinner keeps its colour")
    end

    local function line(number, content, size)
        local x, y, lw, lh = layout.line(w, number)
        return text(panel, x, y, lw, lh, content, size)
    end
    local touchText = line(LINE_TOUCHES, "touches: 0", 24)
    local kept = counter.open()
    local keptText = kept and line(LINE_ALL_RUNS, "all runs: " .. kept.total(), 18)
    worker.show(line(LINE_WORKER, "", 18))

    local touches = 0
    -- The bundle names the file "sounds/click.ogg"; the sound classes add "ogg".
    local click = sound.load("sounds/click.")
    local tx, ty, tw, th = layout.touchButton(w)
    button.make(panel, tx, ty, tw, th, "touch me", function(b)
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
        skeleton.touched()
    end)

    showAccounts(panel, w, LINE_CREDIT)
    showBoard(panel, w, LINE_BOARD)
    -- The event log, pages and tagged text line, along the panel's bottom.
    local foot = strip.extensions
    extensions.show(panel, foot.x, foot.y, foot.w, foot.h)

    if available("Sprite", "TextField") then
        art.load(function(a) showArt(panel, spinner, slider, a, strip, w) end)
    end
    -- The links' and devices' state, on a page of its own (F2).
    services.build(stage, mx, my, w, h)
    require("service_screen").build(stage)
end

return scene
