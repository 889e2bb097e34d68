-- A ship from the bundle that glides to every touch, with a sound, and a
-- credit of 10 booked into the accounting memory for each touch.
return function()
    local stage = oxy.getStage()
    local picture = oxy.ResAnim("/art/ship.png")
    local sound = oxy.ResSound("/sounds/touch.")  -- the ".ogg" is added
    local ship
    oxy.loader.start()
    oxy.getAppEvents():addOnUpdate(function()
        if not ship and oxy.loader.getProgress().loaderReady then
            ship = oxy.Sprite(picture):setAnchor(0.5, 0.5):setPosition(100, 100):setParent(stage)
        end
    end)
    stage:addOnClick(function(_, event)
        local x, y = event:getPosition()
        if ship then ship:addTween(oxy.Actor.TweenPosition(x, y):setDuration(400)) end
        oxy.getSoundPlayer():play(sound)
        sram.incCredit(10, sram.CreditFrom.bill)
        oxy.log("first game: credit ", sram.getCredit())
    end)
end
