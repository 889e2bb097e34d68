-- A strip of all the atlas's pictures in a sliding window: drag it sideways
-- and it slides on and slows down; it cannot be dragged past its ends.
-- Nothing without oxy.SlidingActor in the build.
local strip = {}

local STEP = 70

function strip.make(parent, atlas, count, x, y, w, h)
    if not oxy.SlidingActor then
        oxy.log("demo: oxy.SlidingActor is not part of this build; no picture strip")
        return nil
    end
    local view = oxy.SlidingActor()
    view:setName("picture strip")
    view:setPosition(x, y)
    view:setSize(w, h)
    -- The pictures in cells of STEP pixels, scaled to the strip's height.
    local content = oxy.Actor()
    content:setSize(count * STEP, STEP)
    content:setScale(h / STEP)
    for id = 1, count do
        local picture = oxy.Sprite(atlas:getFrame(id))
        picture:setPosition((id - 1) * STEP + 3, 3)
        picture:setParent(content)
    end
    view:setContent(content)
    view:setParent(parent)
    return view
end

return strip
