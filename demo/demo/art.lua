-- The demo's pictures and font from its bundle: an atlas that the build
-- packed from pictures it drew, described by their names and cut here into
-- frames by the layout the build wrote (/demo/atlas.lua), and the title's
-- bitmap font. Nothing of this exists in a build without the resource
-- classes or without the bundle; the demo then logs what it leaves out.
local art = {}

local function available()
    for _, name in ipairs({"ResAnim", "AnimFrame", "AtlasDesc", "ResFontBM", "loader"}) do
        if oxy[name] == nil then
            return false, name
        end
    end
    return true
end

-- Asks for the atlas image and the font and calls ready(art) once the
-- bundle's first block has arrived; returns false when it cannot.
function art.load(ready)
    local ok, missing = available()
    if not ok then
        oxy.log("demo: oxy.", missing, " is not part of this build; no pictures or bitmap font")
        return false
    end
    local found, layout = pcall(require, "/demo/atlas")
    if not found then
        oxy.log("demo: no atlas layout (", tostring(layout), "); no pictures or bitmap font")
        return false
    end
    local loaded, image = pcall(oxy.ResAnim, layout.image)
    if not loaded then
        oxy.log("demo: no atlas in the bundle (", tostring(image), "); no pictures or bitmap font")
        return false
    end
    art.layout = layout
    art.image = image
    art.font = oxy.ResFontBM(layout.font)
    oxy.loader.start()
    local waiting = true
    oxy.getAppEvents():addOnUpdate(function()
        local progress = oxy.loader.getProgress()
        if waiting and progress and progress.loaderReady then
            waiting = false
            art.cut()
            ready(art)
        end
    end)
    return true
end

-- The described atlas, one frame per picture in the layout's id order.
function art.cut()
    local description = oxy.AtlasDesc()
    for id, picture in ipairs(art.layout.pictures) do
        description:add(id, picture.name)
    end
    local atlas = oxy.ResAnim(description)
    atlas:setFramesCount(#art.layout.pictures)
    for id, p in ipairs(art.layout.pictures) do
        atlas:setFrame(id, oxy.AnimFrame(art.image):initSrc(p.x, p.y, p.w, p.h))
    end
    art.atlas = atlas
end

-- A sprite showing picture `id` of the atlas.
function art.sprite(parent, id, x, y)
    local s = oxy.Sprite(art.atlas:getFrame(id))
    s:setPosition(x, y)
    s:setParent(parent)
    return s
end

-- Shows the coin's frames one after another on the sprite, a frame every
-- `every` updates, for as long as the world runs.
function art.spin(sprite, every)
    local coin = art.layout.coin
    local updates = 0
    oxy.getAppEvents():addOnUpdate(function()
        updates = updates + 1
        if updates % every == 0 then
            local frame = coin.first + (updates // every) % coin.count
            sprite:setAnimFrame(art.atlas:getFrame(frame))
        end
    end)
end

return art
