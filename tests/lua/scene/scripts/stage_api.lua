-- oxy.Stage and oxy.getStage.

assert(oxy.getStage() == nil, "no global stage yet")
local made = scenetest.makeGlobalStage()
local s1, s2 = oxy.getStage(), oxy.getStage()
assert(getmetatable(s1).___type == "class<oxy.Stage>")
assert(s1 ~= s2)
s1:setX(4)
assert(s2:getX() == 4)
assert(s1:getName() == "Stage")
assert(s1.setParent and s1.addTween, "a stage is an actor")

-- Key listeners: handler(data, event); ids; removal; two handlers.
local calls = {}
local self1, id1 = s1:addOnKeyDown(function(data, e) calls[#calls + 1] = {data, e:getType()} end)
assert(self1 == s1 and math.type(id1) == "integer")
local _, id2 = s1:addOnKeyDown(function(data) calls[#calls + 1] = {data, "second"} end, "D")
assert(id2 ~= id1)
scenetest.send(s1, 0x44454B0A)
assert(#calls == 2 and calls[1][1] == nil and calls[1][2] == 1145391882 and calls[2][1] == "D")
s1:removeEvent(id1)
calls = {}
scenetest.send(s1, 0x44454B0A)
assert(#calls == 1 and calls[1][2] == "second")
local ups = 0
s2:addOnKeyUp(function() ups = ups + 1 end)
scenetest.send(s1, 0x55454B0A)
assert(ups == 1)

-- A key listener needs its handler argument, one that can be called.
expect_error(function() s1:addOnKeyDown() end, "function expected, got no value")
expect_error(function() s1:addOnKeyUp(5) end, "bad argument #1 to 'addOnKeyUp' (function expected, got number)")

-- Clip switch; wrong receivers.
assert(s1:setClipOuterArea(true) == s1)
s1:setClipOuterArea()
expect_error(function() oxy.Stage.setClipOuterArea(oxy.Actor(), true) end,
             "bad argument #1 to 'setClipOuterArea' (oxy.Stage expected, got oxy.Actor)")
expect_error(function() oxy.Stage.addOnKeyDown(5, print) end, "bad argument #1 to 'addOnKeyDown' (oxy.Stage expected, got number)")

-- A separate stage: its own root, no engine events.
local own = oxy.Stage()
assert(getmetatable(own).___type == "class<oxy.Stage>" and own:getName() == "Stage")
local heard = 0
own:addOnKeyDown(function() heard = heard + 1 end)
scenetest.send(s1, 0x44454B0A)
assert(heard == 0)
scenetest.dropGlobalStage()
