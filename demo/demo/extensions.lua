-- The engine extensions in the demo, in a strip at the bottom of the panel:
-- a tagged text line in the demo's own text font (colours, digits in cells
-- and a blinking part) that names the page shown, and a page view of three
-- pages turned by a swipe. The first page is the accounting memory's event
-- log, newest first, in a list view that scrolls by touch; the second the
-- credit with what the game counted as played and won; the third a blinking
-- greeting. The text font is made by the build from the demo's pixel letters
-- (capitals, digits and a few signs) and arrives with the bundle; until then
-- the texts are empty.
local extensions = {}

local ROW = 16
local PAGES = 3
local CHECK_FRAMES = 30

local function missing()
    for _, name in ipairs({"VekResFont", "VekText", "ListViewActor", "PageViewActor", "ColorRectSprite"}) do
        if oxy[name] == nil then
            return name
        end
    end
end

local function line(font, parent, x, y, w, content)
    local t = oxy.VekText(font)
    t:setPosition(x, y)
    t:setSize(w, ROW)
    t:setText(content)
    t:setParent(parent)
    return t
end

-- The event ring as tagged rows, newest first, and the newest number.
local function eventRows()
    if not (sram and sram.logEvents) then
        return {"{orange}NO ACCOUNTING MEMORY IN THIS BUILD"}, nil
    end
    local events = sram.logEvents()
    local rows = {}
    for i = #events, 1, -1 do
        local e = events[i]
        local name = sram.logEventName and sram.logEventName(e.i) or ("EVENT " .. e.i)
        rows[#rows + 1] = string.format("{mono_dig}%05d{/mono_dig} {yellow}%s {white}%d", e.n, string.upper(name), e.v)
    end
    if #rows == 0 then
        rows[1] = "{lightgray}NO EVENTS YET - BOOK A BILL"
    end
    local newest = events[#events]
    return rows, newest and newest.n
end

-- The event log: one row per event in a list that scrolls by touch and
-- snaps a row to its top; rebuilt when a new event is booked.
local function eventLog(font, page, w, h)
    local list = oxy.ListViewActor()
    list:setSize(w, h)
    list:setParent(page)
    list:setMagneticType(oxy.ListViewMagnetic.TOP)
    local shown
    local function fill()
        local rows, newest = eventRows()
        if newest ~= nil and newest == shown then
            return
        end
        shown = newest
        local content = oxy.Actor()
        for i, row in ipairs(rows) do
            line(font, content, 4, (i - 1) * ROW, w - 8, row)
        end
        list:setContent(content)
        list:refresh()
    end
    fill()
    return fill
end

-- The credit and what the game counted as played and won (accounts.lua):
-- the accounting memory keeps no totals of bets and wins.
local function figures()
    if not sram then
        return "{orange}NO ACCOUNTING MEMORY IN THIS BUILD"
    end
    return string.format("{white}CREDIT {mono_dig}%d{/mono_dig}  {lightgreen}PLAYED {mono_dig}%d{/mono_dig}  {yellow}WON {mono_dig}%d",
        require("accounts").figures())
end

-- Builds the strip at (x, y) of the parent, `w` wide: the text line and
-- below it the page view of `height` pixels.
function extensions.show(parent, x, y, w, height)
    local absent = missing()
    if absent then
        oxy.log("demo: oxy.", absent, " is not part of this build; no event log, pages or tagged text")
        return
    end
    local found, font = pcall(oxy.VekResFont, "fonts/text.vek")
    if not found then
        oxy.log("demo: no text font in the bundle (", tostring(font), "); no event log, pages or tagged text")
        return
    end

    local title = line(font, parent, x, y, w, "")
    local pages = oxy.PageViewActor()
    pages:setPosition(x, y + ROW + 2)
    pages:setSize(w, height)
    pages:setParent(parent)
    local content = oxy.Actor()
    local colours = {0x1F3357FF, 0x284470FF, 0x335588FF}
    local holders = {}
    for i = 1, PAGES do
        local page = oxy.ColorRectSprite()
        page:setColor(colours[i])
        page:setSize(w, height)
        page:setX((i - 1) * w)
        page:setParent(content)
        holders[i] = page
    end
    pages:setContent(content)
    pages:refresh()

    local refill = eventLog(font, holders[1], w, height)
    local meters = line(font, holders[2], 8, (height - ROW) // 2, w - 16, figures())
    line(font, holders[3], 8, (height - ROW) // 2, w - 16,
        "{white}SWIPE TO TURN  {blink(orange,400,red,400)}HELLO FROM THE OWN FONT!")

    local names = {"EVENT LOG", "METERS", "HELLO"}
    local function name(index)
        title:setText(string.format("{white}PAGE {mono_dig}%d{/mono_dig} OF %d  {lightgreen}%s  {blink(yellow,600,alpha,300)}SWIPE",
            index + 1, PAGES, names[index + 1] or ""))
    end
    name(0)
    pages:addOnPageChanged(function()
        local index = pages:getCurrentPageIndex()
        if index >= 0 then
            name(index)
            oxy.log("demo: page ", index + 1, " of ", PAGES)
        end
    end)

    -- New bookings reach the log and the meters every half second.
    local frames = 0
    oxy.getAppEvents():addOnUpdate(function()
        frames = frames + 1
        if frames % CHECK_FRAMES == 0 then
            refill()
            meters:setText(figures())
        end
    end)
    oxy.log("demo: event log, pages and tagged text shown")
end

return extensions
