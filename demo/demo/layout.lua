-- Where the parts of the demo go on its panel, for any stage from 800 x 480
-- up: the title on top, right of the statistics overlay, a column of text lines on the left, the buttons in a
-- column on the right, and below the lines a strip with the pictures and the
-- moving sprites. Nothing of one part lies on another, so every text stays
-- readable. A part that shows a line takes the next free line number.
local layout = {}

-- The panel's distance from the stage's edges.
layout.MARGIN = {x = 40, y = 10}
-- The statistics overlay (debugInfo) covers the window's top-left corner,
-- 230 pixels of the window wide, its two buttons included, whatever the
-- stage's scale: the title and the services page's heading, the texts on
-- the panel's top, begin right of it. On the cabinet (one stage unit a
-- pixel) that is at 210 on the panel; a stage shown smaller in the window
-- (a large display's stage in the 800 x 480 window) puts it further right
-- on the stage, where the overlay's edge lies.
local OVERLAY_W = 230
local TITLE_X, TITLE_GAP = OVERLAY_W + 20 - layout.MARGIN.x, 10

-- Where the title starts on the panel of `stage` as the window shows it now.
function layout.title(stage)
    local scale = stage:getScaleX()
    local overlayRight = scale > 0 and (OVERLAY_W - stage:getX()) / scale or OVERLAY_W
    return {x = math.max(TITLE_X, math.ceil(overlayRight) + TITLE_GAP - layout.MARGIN.x), y = 10}
end

-- The overlay is three lines of its small font high, 46 pixels: the texts
-- on the left of the panel and of the services page begin below it, on the
-- cabinet's 800 x 480 stage and on a 1024 x 768 one shown at 0.625 (where
-- the overlay reaches 74 stage units down) alike at 78; a stage shown
-- smaller still and not moved down in the window (a 1280 x 1024 display's
-- stage in the 800 x 480 window) has them lower (layout.fit).
local OVERLAY_H, BELOW_GAP = 46, 4
layout.BELOW_OVERLAY = 78

-- Text lines: left of the button column, one under the other.
local LINES = {x = 20, y = layout.BELOW_OVERLAY, step = 28, h = 28}

-- Fits the lines below the overlay on `stage` as the window shows it now:
-- called before the parts are laid out.
function layout.fit(stage)
    local scale = stage:getScaleY()
    local overlayBottom = scale > 0 and (OVERLAY_H - stage:getY()) / scale or OVERLAY_H
    layout.BELOW_OVERLAY = math.max(78, math.ceil(overlayBottom) + BELOW_GAP - layout.MARGIN.y)
    LINES.y = layout.BELOW_OVERLAY
end
-- The button column: the touch button, then one per booking.
local BUTTONS = {right = 200, w = 180, y = 90, h = 60, step = 64, bookingH = 52}
local GAP = 20

-- Line i (from 1) of a panel `w` wide: x, y, width, height.
function layout.line(w, i)
    return LINES.x, LINES.y + (i - 1) * LINES.step, w - BUTTONS.right - LINES.x - GAP, LINES.h
end

-- The touch button of a panel `w` wide: x, y, width, height.
function layout.touchButton(w)
    return w - BUTTONS.right, BUTTONS.y, BUTTONS.w, BUTTONS.h
end

-- Booking button i (from 1), under the touch button.
function layout.bookingButton(w, i)
    return w - BUTTONS.right, BUTTONS.y + BUTTONS.h + 16 + (i - 1) * BUTTONS.step, BUTTONS.w, BUTTONS.bookingH
end

-- The strip under `lines` text lines: its top, and the places in it.
function layout.strip(w, h, lines)
    local top = LINES.y + lines * LINES.step + 12
    local strip = {top = top}
    strip.spinner = {x = 70, y = top + 70}             -- the spinner's centre; it turns within 57 of it
    strip.stones = {x = 150, y = top, step = 76}       -- four 64-pixel stones
    strip.slider = {x = 150, y = top + 84, to = w - BUTTONS.right - GAP - 60}
    strip.coin = {x = 150 + 4 * 76, y = top + 8}       -- a 48-pixel coin after the stones
    strip.skeleton = {x = 150 + 4 * 76 + 57, y = top + 124} -- a 12-pixel ribbon's foot, between the coin and the buttons
    -- Under the spinner and the buttons, along the panel's foot: the sliding
    -- pictures with the primes bar (a stone) at the button column, and under
    -- them the extensions' tagged line over its pages.
    local foot = math.max(top + 128, h - 102)
    strip.pictures = {x = 20, y = foot, w = w - BUTTONS.right - GAP - 20, h = 40}
    strip.primesBar = {x = w - BUTTONS.right, y = foot, size = 40}
    strip.extensions = {x = 20, y = foot + 44, w = w - 40, h = 48}
    return strip
end

return layout
