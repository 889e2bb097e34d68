-- A ship from the bundle that glides to every touch, with a sound, and a
-- credit of 10 booked into the accounting memory for each touch. The credit
-- is shown in the bundle's letters; a button books a bet of 10 with a sound
-- of its own and a bounce. A service screen over the game shows the credit
-- to the attendant; F3 closes and opens it.
return function()
    local stage = oxy.getStage()
    local picture = oxy.ResAnim("/art/ship.png")
    local button = oxy.ResAnim("/art/bet.png")
    local letters = oxy.ResFontBM("/fonts/letters.fnt")
    local sound = oxy.ResSound("/sounds/touch.")  -- "ogg" is added
    local betSound = oxy.ResSound("/sounds/bet.")
    local function makeScene()
        -- The sea takes every touch but the button's, those on the ship and the text too.
        local sea = oxy.Actor():setSize(stage:getW(), stage:getH()):setParent(stage)
        local ship = oxy.Sprite(picture):setAnchor(0.5, 0.5):setPosition(100, 100):setParent(sea)
        local credit = oxy.TextField():setFont(letters):setPosition(20, 20):setParent(sea)
        -- The button's centre 100 from the right edge, 60 above the bottom.
        local bet = oxy.Sprite(button):setAnchor(0.5, 0.5):setParent(stage)
        bet:setPosition(stage:getW() - 100, stage:getH() - 60)
        local function showCredit()
            credit:setText("CREDIT " .. sram.getCredit())
        end
        showCredit()
        sea:addOnClick(function(_, event)
            local x, y = event:getLocalPosition()
            ship:addTween(oxy.Actor.TweenPosition(x, y):setDuration(400))
            oxy.getSoundPlayer():play(sound)
            sram.incCredit(10, sram.CreditFrom.bill)
            showCredit()
            oxy.log("first game: credit ", sram.getCredit())
        end)
        bet:addOnClick(function()
            local booked = sram.decCredit(10, sram.CreditFrom.bet)
            oxy.getSoundPlayer():play(betSound)
            bet:addTween(oxy.Actor.TweenScale(1.2):setDuration(100):setTwoSides(true))
            showCredit()
            oxy.log("first game: bet ", booked and "booked" or "refused", ", credit ", sram.getCredit())
        end)
    end
    local function serviceScreen()
        local screen = oxy.ImGuiActor():setPriority(1000):setParent(stage)
        local open = true
        local function draw()
            -- ImGui places windows in the window's pixels, into which the
            -- stage is scaled: 10 pixels in from the stage's top right corner.
            local right = stage:getX() + stage:getW() * stage:getScaleX()
            ImGui.SetNextWindowPos(right - 10, stage:getY() + 10, ImGui.Cond.FirstUseEver, 1, 0)
            ImGui.Begin("Service", nil, ImGui.WindowFlags.AlwaysAutoResize)
            ImGui.Text("Credit: %d", sram.getCredit())
            if ImGui.Button("Close (F3)") then
                open = false
                screen:setRender(nil)
            end
            ImGui.End()
        end
        screen:setRender(draw)
        stage:addOnKeyDown(function(_, event)
            if event:getScanCode() == oxy.KeyScanCode.F3 and event:getRepeat() == 0 then
                open = not open
                screen:setRender(open and draw or nil)
            end
        end)
    end
    oxy.loader.start()
    local made = false
    oxy.getAppEvents():addOnUpdate(function()
        if not made and oxy.loader.getProgress().loaderReady then
            made = true
            makeScene()
            serviceScreen()
        end
    end)
end
