-- oxy.ScrollViewActor, oxy.ListViewActor and oxy.PageViewActor: their
-- tables of constants, the content, the conversions of their arguments,
-- their class chain and the page view's events.
assert(oxy.ScrollViewDirection.HORIZONTAL == 2 and oxy.ScrollViewDirection.VERTICAL == 1)
assert(oxy.ScrollViewDirection.BOTH == 3 and oxy.ScrollViewDirection.NONE == 0)
assert(oxy.ListViewMagnetic.BOTTOM == 6 and oxy.ListViewMagnetic.CENTER == 1 and oxy.ListViewMagnetic.BOTH_END == 2)
expect_error(function() oxy.ScrollViewDirection.NONE = 5 end, "read-only")
assert(oxy.ScrollViewDirection.NONE == 0)

local v = oxy.ScrollViewActor()
assert(getmetatable(v).___type == "class<oxy.ScrollViewActor>")
assert(v:getDirection() == oxy.ScrollViewDirection.VERTICAL)
v:setDirection(258)
assert(v:getDirection() == 2)
v:setDirection(-1)
assert(v:getDirection() == 255)
assert(v:getContent() == nil)

local sprite = oxy.Sprite()
v:setContent(sprite)
local back = v:getContent()
assert(getmetatable(back).___type == "class<oxy.Sprite>")
assert(back ~= sprite and rawequal(back, v:getContent()) == false)
back:setX(7)
assert(sprite:getX() == 7)  -- the same actor
expect_error(function() v:setContent(nil) end, "expect userdata, got nil")
expect_error(function() v:setContent({}) end, "expect userdata, got table")
assert(v:getContent():getX() == 7)
local inner, around = oxy.ScrollViewActor(), oxy.Actor()
inner:setParent(around)
expect_error(function() inner:setContent(around) end, "setContent: can't add an actor to itself")
assert(inner:getContent() == nil)

-- The content lies two levels below the view, and a tree has at most 512
-- levels: under a view on level 510, a content of two levels is refused
-- and the old one stays.
local deepView = oxy.ScrollViewActor()
deepView:setContent(oxy.Actor():setName("kept"))
local top = oxy.Actor()
local bottom = top
for i = 2, 509 do
    local a = oxy.Actor()
    a:setParent(bottom)
    bottom = a
end
deepView:setParent(bottom)
local tall = oxy.Actor()
oxy.Actor():setParent(tall)
expect_error(function() deepView:setContent(tall) end, "setContent: the actor tree would be deeper than 512 levels")
assert(deepView:getContent():getName() == "kept")
assert(deepView:setContent(oxy.Actor():setName("fits")) == deepView and deepView:getContent():getName() == "fits")

local w = oxy.ScrollViewActor()
w:setContent(oxy.Actor())
w:setInnerContainerPosition(3, 4)
local x, y = w:getInnerContainerPosition()
assert(x == 3 and y == 4)
assert(select("#", w:getInnerContainerPosition()) == 2)
assert(w:setDirection(2):setTouchTotalTimeThreshold(0.25):getTouchTotalTimeThreshold() == 0.25)
assert(w:stopAutoScrolling() == w)
assert(w.refresh == nil)

-- A page view answers the methods of every class above it.
local p = oxy.PageViewActor()
for _, name in ipairs({"refresh", "setMagneticType", "setContent", "setClipping", "setX", "addOnPageChanged"}) do
    assert(type(p[name]) == "function", name)
end
assert(p:getDirection() == oxy.ScrollViewDirection.HORIZONTAL)
assert(p:getMagneticType() == oxy.ListViewMagnetic.CENTER)
expect_error(function() oxy.ListViewActor.getMagneticType(v) end, "expected")
assert(p:getCurrentPageIndex() == -1)

-- Pages side by side; page events with and without data.
local content = oxy.Actor()
p:setSize(100, 50)
p:setContent(content)
for i = 0, 2 do
    local page = oxy.Actor()
    page:setSize(100, 50)
    page:setX(i * 100)
    page:setParent(content)
end
p:refresh()
local seen = {}
local _, id = p:addOnPageChanged(function(data, event)
    seen[#seen + 1] = {data = data, page = p:getCurrentPageIndex(), event = event ~= nil}
end)
assert(math.type(id) == "integer")
p:addOnPageChanged(function(data) seen[#seen + 1] = {data = data} end, "d")
p:setCurrentPageIndex(2)
assert(#seen == 2, #seen)
assert(seen[1].data == nil and seen[1].page == 2 and seen[1].event)
assert(seen[2].data == "d")
local turning = 0
p:addOnTurningStart(function() turning = turning + 1 end)
p:scrollToPage(0)
assert(turning == 1)
p:scrollToPage(7)  -- no page there: nothing moves, but it is not the centre page
assert(turning == 2)
assert(p:getCurrentPageIndex() == 2)
p:setCurrentPageIndex(9)
assert(p:getCurrentPageIndex() == 2)

-- A page view as a scroll view's content comes back as a page view.
local outer = oxy.ScrollViewActor()
outer:setContent(oxy.PageViewActor())
assert(getmetatable(outer:getContent()).___type == "class<oxy.PageViewActor>")
local list = oxy.ListViewActor():setMagneticType(oxy.ListViewMagnetic.TOP):refresh()
assert(list:getMagneticType() == 5)
