-- A rectangle with a label that reacts to a touch: it runs the handler,
-- bounces with a scale tween and changes its colour for a moment.
local button = {}

local IDLE = 0xD9534FFF
local PRESSED = 0xF0AD4EFF

function button.make(parent, x, y, w, h, label, onClick)
    local b = oxy.ColorRectSprite()
    b:setPosition(x, y)
    b:setSize(w, h)
    b:setColor(IDLE)
    b:setName("button")
    b:setParent(parent)
    if oxy.TextField then
        local t = oxy.TextField()
        t:setSize(w, h)
        t:setText(label)
        if oxy.HAlign and t.setAlign then
            t:setAlign(oxy.VAlign.MIDDLE, oxy.HAlign.MIDDLE)
        end
        t:setParent(b)
    end
    if b.addOnClick then
        b:addOnClick(function()
            b:setColor(PRESSED)
            if oxy.Actor.TweenScale then
                b:setScale(1.0)
                local bounce = oxy.Actor.TweenScale(1.1)
                bounce:setDuration(120)
                bounce:setTwoSides(true)
                bounce:addDoneCallback(function() b:setColor(IDLE) end)
                b:addTween(bounce)
            end
            onClick(b)
        end)
    end
    return b
end

return button
