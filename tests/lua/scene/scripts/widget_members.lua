-- oxy.Button, oxy.ProgressBar and oxy.SlidingActor without resources:
-- constants, chained setters, clamping, the progress event, the sliding
-- container's content, and each arriving as its own class.
local B, P, S = oxy.Button, oxy.ProgressBar, oxy.SlidingActor
assert(B.NORMAL == 0 and B.OVER == 1 and B.PRESSED == 2)
assert(P.DIR_0 == 0 and P.DIR_90 == 1 and P.DIR_180 == 2 and P.DIR_270 == 3)
assert(P.DIR_RADIAL_CW == 4 and P.DIR_RADIAL_CCW == 5 and P.CHANGED == 0x6843500A)
assert(S.BEGIN == 0x4742530A and S.SLIDING == 0x4C53530A and S.END == 0x4E45530A)
expect_error(function() P.DIR_0 = 3 end, "is read-only")

local b = B()
assert(getmetatable(b).___type == "class<oxy.Button>")
assert(b.setFlippedX and b.setColor, "a Sprite")
assert(b:setRow(1) == b and b:getRow() == 1 and b:getState() == B.NORMAL)
expect_error(function() b:setRow(1.5) end, "number has no integer representation")

local bar = P()
assert(bar:getProgress() == 1 and bar:getDirection() == P.DIR_0)
local seen = {}
bar:addEvent(P.CHANGED, function() seen[#seen + 1] = bar:getProgress() end)
assert(bar:setProgress(2) == bar)
bar:setProgress(-1)
bar:setProgress(0.25)
assert(#seen == 3 and seen[1] == 1 and seen[2] == 0 and seen[3] == 0.25)
assert(bar:setDirection(P.DIR_RADIAL_CCW):getDirection() == 5)
expect_error(function() bar:setProgress("x") end, "bad argument #1 to 'setProgress'")

local view = S()
assert(getmetatable(view).___type == "class<oxy.SlidingActor>")
assert(view:getContent() == nil, tostring(view:getContent()))
local content = oxy.Actor()
content:setName("content")
content:setSize(500, 100)
view:setSize(200, 100)
assert(view:setContent(content) == view and view:getContent():getName() == "content")
assert(content:getParent() ~= view, "the content lies in the view's window")
assert(view:setLocked(true):isLocked() and not view:isSliding())
assert(view:snap():stop():setTouchThreshold(20) == view)
expect_error(function() view:setContent(nil) end, "expect userdata, got nil")
view:removeContent()
assert(view:getContent() == nil, tostring(view:getContent()))

-- Handed out as actors they arrive as their classes.
local parent = oxy.Actor()
bar:setParent(parent)
b:setParent(parent)
view:setParent(parent)
local classes = {}
local child = parent:getFirstChild()
while child do
    classes[#classes + 1] = getmetatable(child).___type
    child = child:getNextSibling()
end
assert(classes[1] == "class<oxy.ProgressBar>" and classes[2] == "class<oxy.Button>"
       and classes[3] == "class<oxy.SlidingActor>", table.concat(classes, ","))

-- A pointer event a script sends (dispatchEvent) reaches the widgets'
-- own pointer handling as a touch event at (0, 0) of the first pointer,
-- as the engine's would, never read as another kind of event. (A press is
-- let go by the stage's release, which a button off the stage never sees.)
local T = oxy.TouchEvent
local pressed = B()
local arrived
pressed:addEvent(T.TOUCH_DOWN, function(_, e) arrived = {getmetatable(e).___type, e:getIndex(), e:getPosition()} end)
for _, id in ipairs({T.OVER, T.TOUCH_DOWN}) do
    assert(pressed:dispatchEvent(id) == pressed)
end
assert(pressed:getState() == B.PRESSED, pressed:getState())
assert(arrived[1] == "class<oxy.TouchEvent>" and arrived[2] == 1 and arrived[3] == 0, tostring(arrived[1]))
for _, id in ipairs({T.TOUCH_UP, T.OUT, T.MOVE, T.CLICK, T.WHEEL_UP, T.WHEEL_DOWN}) do
    assert(pressed:dispatchEvent(id) == pressed)
end
local slider = S()
for _, id in ipairs({T.TOUCH_DOWN, T.MOVE, T.TOUCH_UP, T.CLICK}) do
    assert(slider:dispatchEvent(id) == slider)
end
