-- A button with a label that reacts to a touch: it runs the handler and
-- bounces with a scale tween. An oxy.Button when the build has one and the
-- system resources give it its frames (normal, over, pressed: the overlay's
-- `debugInfo` loads them); otherwise a coloured rectangle that changes its
-- colour for a moment.
local button = {}

local IDLE = 0xD9534FFF
local PRESSED = 0xF0AD4EFF

-- The face that takes the touches: a Button stretched over the place, or
-- a rectangle.
local function face(parent, w, h)
    if oxy.Button then
        local b = oxy.Button()
        if b:getW() > 0 and b:getH() > 0 then
            b:setScale(w / b:getW(), h / b:getH())
            b:setParent(parent)
            return b, false
        end
    end
    local r = oxy.ColorRectSprite()
    r:setSize(w, h)
    r:setColor(IDLE)
    r:setParent(parent)
    return r, true
end

function button.make(parent, x, y, w, h, label, onClick)
    local b = oxy.Actor()
    b:setPosition(x, y)
    b:setSize(w, h)
    b:setName("button")
    b:setParent(parent)
    local touched, colours = face(b, w, h)
    if oxy.TextField then
        -- The label lies on the face, as its child, at the place's own scale.
        local t = oxy.TextField()
        t:setSize(w, h)
        t:setText(label)
        t:setTouchEnabled(false)
        if oxy.HAlign and t.setAlign then
            t:setAlign(oxy.VAlign.MIDDLE, oxy.HAlign.MIDDLE)
        end
        t:setScale(1 / touched:getScaleX(), 1 / touched:getScaleY())
        t:setParent(touched)
    end
    if touched.addOnClick then
        touched:addOnClick(function()
            if colours then
                touched:setColor(PRESSED)
            end
            if oxy.Actor.TweenScale then
                b:setScale(1.0)
                local bounce = oxy.Actor.TweenScale(1.1)
                bounce:setDuration(120)
                bounce:setTwoSides(true)
                if colours then
                    bounce:addDoneCallback(function() touched:setColor(IDLE) end)
                end
                b:addTween(bounce)
            end
            onClick(b)
        end)
    end
    return b
end

return button
