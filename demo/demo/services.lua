-- The services page: the state of the casino links and the cabinet's
-- devices, one line each, on a page of its own over the game panel. F2 opens
-- and closes it. Each topic is a module "status_<topic>" of this folder that
-- returns {show = function(line) ... end}: `line(text)` adds the next line
-- (a text field the module may keep and update). A topic whose module is not
-- part of this build is left out.
local layout = require("layout")

local services = {}

local TOPICS = {"backoffice", "updater", "network", "devices"}

local function text(parent, x, y, w, h, content, size)
    local t = oxy.TextField()
    if t.setFontSize then
        t:setFontSize(size)
    end
    t:setPosition(x, y)
    t:setSize(w, h)
    t:setText(content)
    t:setParent(parent)
    return t
end

-- The topics whose modules are here, in the list's order.
function services.topics()
    local found = {}
    for _, topic in ipairs(TOPICS) do
        local name = "status_" .. topic
        if oxy.Run and oxy.Run.isScriptExist(name) then
            local module = require(name)
            found[#found + 1] = {name = topic, module = module}
        end
    end
    return found
end

-- Builds the page hidden over `stage` at x, y, w, h; F2 shows and hides it.
function services.build(stage, x, y, w, h)
    if not (oxy.ColorRectSprite and oxy.TextField and stage.addOnKeyDown) then
        return nil
    end
    local page = oxy.ColorRectSprite()
    page:setPosition(x, y)
    page:setSize(w, h)
    page:setColor(0x1B2B47F0)
    page:setName("services")
    page:setVisible(false)
    page:setParent(stage)
    -- The heading where the panel's title is, right of the statistics overlay.
    local heading = layout.title(stage)
    text(page, heading.x, heading.y, w - heading.x - 20, 36, "services (F2 closes)", 24)
    -- The lines on the left, below the statistics overlay.
    local next = 0
    local function line(content)
        next = next + 1
        return text(page, 20, layout.BELOW_OVERLAY + (next - 1) * 26, w - 40, 26, content or "", 18)
    end
    local topics = services.topics()
    for _, topic in ipairs(topics) do
        topic.module.show(line)
    end
    if #topics == 0 then
        line("no services in this build")
    end
    local F2 = oxy.KeyScanCode and oxy.KeyScanCode.F2 or 59
    stage:addOnKeyDown(function(_, e)
        if e:getScanCode() == F2 and e:getRepeat() == 0 then
            page:setVisible(not page:getVisible())
        end
    end)
    return page
end

return services
