-- oxy.ShaderBasePre: a new piece, source and parameters, uniform tweens
-- driven by the test's clock through the actors that hold the piece, the
-- tween members, refusals, and the piece on actors.

local P = oxy.ShaderBasePre
local function f32(v) return string.unpack("f", string.pack("f", v)) end
local function near(x, y) return math.abs(x - y) < 1e-5 end

-- A new piece: enabled, empty, no parameters; extra arguments are ignored.
local piece = P(1, "x", {})
assert(getmetatable(piece).___type == "class<oxy.ShaderBasePre>")
assert(piece:isEnabled() == true and piece:getSource() == "")
expect_error(function() piece:getUniform("amount") end, "uniform not found")

-- Switches, source and parameters; changes return the piece.
for _, case in ipairs({{false, false}, {nil, false}, {0, true}, {"", true}, {true, true}}) do
    assert(piece:setEnabled(case[1]) == piece)
    assert(piece:isEnabled() == case[2], tostring(case[1]))
end
assert(piece:setEnabled(true):setEnabled() == piece and not piece:isEnabled())
piece:setEnabled(true)
local code = "lowp vec4 modify_base_pre(lowp vec4 base) { return base; }"
assert(piece:setSource(code) == piece and piece:getSource() == code)
assert(piece:setSource(12):getSource() == "12", "a number is its text")
assert(piece:setSource():getSource() == "" and piece:setSource(code):setSource(nil):getSource() == "")
expect_error(function() piece:setSource({}) end, "string expected")
piece:setSource(code)
expect_error(function() piece:setSource(true) end, "string expected")
assert(piece:getSource() == code, "a refused source changes nothing")

assert(piece:setUniform("amount", 0.1) == piece)
assert(piece:getUniform("amount") == f32(0.1) and piece:getUniform("amount") ~= 0.1)
piece:setUniform("amount", "0.5"):setUniform(7, 2)
assert(piece:getUniform("amount") == 0.5 and piece:getUniform("7") == 2)
expect_error(function() piece:setUniform("amount") end, "number expected")
expect_error(function() piece:setUniform("amount", nil) end, "number expected")
expect_error(function() piece:setUniform("amount", "half") end, "number expected")
assert(piece:getUniform("amount") == 0.5, "a refused value changes nothing")

-- Self must be a piece.
expect_error(function() P.setUniform(3, "a", 1) end, "bad argument #1 to 'setUniform' (oxy.ShaderBasePre expected, got number)")
expect_error(function() P.isEnabled(oxy.Actor()) end, "bad argument #1 to 'isEnabled' (oxy.ShaderBasePre expected, got oxy.Actor)")

-- A uniform tween: 100 ms, one loop, linear, unnamed, not added anywhere.
local tw = P.TweenUniform("amount", 1)
assert(getmetatable(tw).___type == "class<oxy.Tween>")
assert(tw:getDuration() == 100 and tw:getLoops() == 1 and tw:getDelay() == 0 and tw:getEase() == 1)
assert(not tw:isStarted() and tw:getClient() == nil)
expect_error(function() P.TweenUniform("amount") end, "number expected")

-- Linear from the value at the start to the end value, advanced by the
-- updates of an actor that holds the piece.
local moving = P():setUniform("amount", 0)
local holder = oxy.Actor()
assert(holder:setShaderBasePre(moving) == holder)
local linear = P.TweenUniform("amount", 1)
assert(moving:addTween(linear) == moving)
assert(linear:isStarted() and moving:getUniform("amount") == 0)
local client = linear:getClient()
assert(getmetatable(client).___type == "class<oxy.ShaderBasePre>", "the holder arrives as the piece")
client:setUniform("probe", 3)
assert(moving:getUniform("probe") == 3)
local seen = {}
for _, dt in ipairs({25, 25, 25, 25, 50}) do
    scenetest.update(holder, dt)
    seen[#seen + 1] = moving:getUniform("amount")
end
assert(near(seen[1], 0.25) and near(seen[2], 0.5) and near(seen[3], 0.75), table.concat(seen, " "))
assert(seen[4] == 1 and seen[5] == 1 and linear:isDone(), "ends at 1 and stays there")
assert(moving:getTween("") == nil)

-- Two-sided: to the end value and back within the same 100 ms.
moving:setUniform("amount", 0)
local there = P.TweenUniform("amount", 1):setTwoSides(true)
moving:addTween(there)
scenetest.update(holder, 50)
assert(near(moving:getUniform("amount"), 1), moving:getUniform("amount"))
scenetest.update(holder, 25)
assert(near(moving:getUniform("amount"), 0.5))
scenetest.update(holder, 25)
assert(moving:getUniform("amount") == 0 and there:isDone())

-- From the value found at the start, with a delay: read when it starts.
moving:setUniform("amount", 4)
local delayed = P.TweenUniform("amount", 0):setDelay(50):setDuration(200)
moving:addTween(delayed)
moving:setUniform("amount", 2)
scenetest.update(holder, 50)
scenetest.update(holder, 100)
assert(near(moving:getUniform("amount"), 1), moving:getUniform("amount"))
moving:removeTweens()

-- Shared by two actors: the tweens advance once per frame.
local shared = P():setUniform("amount", 0)
local root = oxy.Actor()
local first, second = oxy.Actor(), oxy.Actor()
first:setParent(root)
second:setParent(root)
first:setShaderBasePre(shared)
second:setShaderBasePre(shared)
shared:addTween(P.TweenUniform("amount", 1))
scenetest.update(root, 50)
assert(near(shared:getUniform("amount"), 0.5), shared:getUniform("amount"))

-- Nil or nothing detaches: the actors no longer run its tweens.
first:setShaderBasePre(nil)
second:setShaderBasePre()
scenetest.update(root, 10)
assert(near(shared:getUniform("amount"), 0.5), shared:getUniform("amount"))

-- Held only by Lua, or by an actor that is not updated: nothing moves.
local idle = P():setUniform("amount", 0)
local unused = oxy.Actor():setShaderBasePre(idle)
idle:addTween(P.TweenUniform("amount", 1))
scenetest.update(root, 50)
assert(idle:getUniform("amount") == 0)

-- A missing uniform: with no delay addTween fails and adds nothing.
local bare = P()
local tweenOfMissing = P.TweenUniform("absent", 1)
expect_error(function() bare:addTween(tweenOfMissing) end, "uniform not found")
assert(bare:getTween("x") == nil)
local named = P.TweenUniform("absent", 1)
named:setName("n")
expect_error(function() bare:addTween(named) end, "uniform not found")
assert(bare:getTween("n") == nil, "not added")
-- Completing one that has not started yet reads the uniform too.
local waiting = P.TweenUniform("absent", 1):setDelay(100)
bare:addTween(waiting)
expect_error(function() bare:removeTweens(true) end, "uniform not found")

-- With a delay the missing uniform is read when the delay has passed: the
-- update that starts it fails, and the tween is dropped.
local lateStart = P():addTween(P.TweenUniform("absent", 1):setDelay(10))
local lateActor = oxy.Actor():setShaderBasePre(lateStart)
expect_error(function() scenetest.update(lateActor, 20) end, "uniform not found")
scenetest.update(lateActor, 20)

-- A piece that only an actor holds lives on and runs its tweens.
local keeper = oxy.Actor()
local kept = P.TweenUniform("u", 1)
do
    keeper:setShaderBasePre(P():setUniform("u", 0):addTween(kept))
end
collectgarbage()
collectgarbage()
scenetest.update(keeper, 50)
assert(near(kept:getClient():getUniform("u"), 0.5))

-- Names: a uniform tween is unnamed until the script names it; getTween of
-- an absent name gives no value.
local byName = P():setUniform("u", 0)
local unnamed = P.TweenUniform("u", 1)
byName:addTween(unnamed)
assert(select("#", byName:getTween("u")) == 0)
byName:removeTweensByName("u")
assert(unnamed:getClient() ~= nil, "an unnamed tween is matched by no name")
unnamed:setName("fade")
unnamed:setDuration(321)
assert(byName:getTween("fade"):getDuration() == 321)
assert(byName:removeTweensByName("fade") == byName and unnamed:getClient() == nil)

-- removeTweensByName with complete brings the tween to its end at once.
local completing = P.TweenUniform("u", 1)
completing:setName("c")
byName:setUniform("u", 0):addTween(completing)
byName:removeTweensByName("c", true)
assert(byName:getUniform("u") == 1 and completing:isDone())

-- removeTween of another holder's tween leaves both alone.
local other = P():setUniform("u", 0)
local theirs = P.TweenUniform("u", 1)
other:addTween(theirs)
assert(byName:removeTween(theirs) == byName and theirs:getClient() ~= nil)
assert(other:removeTween(theirs) == other and theirs:getClient() == nil)

-- Refusals of the tween argument; an actor refuses a uniform tween and a
-- piece an actor's property tween.
expect_error(function() byName:addTween(5) end, "expect userdata, got number")
expect_error(function() byName:addTween(oxy.Actor()) end, "class<oxy.Tween> expected, got class<oxy.Actor>")
expect_error(function() byName:removeTween(oxy.Color()) end, "class<oxy.Tween> expected, got class<oxy.Color>")
expect_error(function() oxy.Actor():addTween(P.TweenUniform("u", 1)) end, "animates a ShaderBasePre")
expect_error(function() byName:addTween(oxy.Sprite.TweenColor(oxy.Color())) end, "animates a VStyleActor")

-- Every tween of an actor property is refused by a piece, however it is
-- given; the piece is left without it. A dummy tween animates nothing and
-- runs on any holder.
local actorTweens = {
    TweenPosition = {1, 2}, TweenX = {1}, TweenY = {1}, TweenW = {1}, TweenH = {1}, TweenRotation = {1},
    TweenRotationDegrees = {1}, TweenScale = {1}, TweenScaleX = {1}, TweenScaleY = {1}, TweenAlpha = {1},
    TweenXMod = {1, 0, 2}, TweenYMod = {1, 0, 2},
}
local refusing = P()
for factory, args in pairs(actorTweens) do
    local make = function() return oxy.Actor[factory](table.unpack(args)):setName("actor's") end
    expect_error(function() refusing:addTween(make()) end,
                 "addTween: this tween animates an Actor, not this tween holder")
    assert(select("#", refusing:getTween("actor's")) == 0, factory)
    expect_error(function() make():start(refusing) end, "start: this tween animates an Actor")
    expect_error(function() make():setClient(refusing) end, "setClient: this tween animates an Actor")
    local onActor = oxy.Actor()
    onActor:addTween(make())
    assert(onActor:getTween("actor's") ~= nil, factory .. " still runs on an actor")
    local onSprite = oxy.Sprite()
    onSprite:addTween(make())
    assert(onSprite:getTween("actor's") ~= nil, factory .. " runs on any actor class")
end
refusing:addTween(oxy.Actor.TweenDummy():setName("pause"))
assert(refusing:getTween("pause") ~= nil)

-- Actors: the piece argument; a piece replaced by another stops running.
local carrier = oxy.Actor():setShaderBasePre(shared)
expect_error(function() carrier:setShaderBasePre(oxy.Actor()) end,
             "class<oxy.ShaderBasePre> expected, got class<oxy.Actor>")
shared:setUniform("amount", 0):addTween(P.TweenUniform("amount", 1))
scenetest.update(carrier, 50)
assert(near(shared:getUniform("amount"), 0.5))
carrier:setShaderBasePre(P())
scenetest.update(carrier, 50)
assert(near(shared:getUniform("amount"), 0.5))
