-- Geometry members by table of cases: values in, values out.

local function near(x, y) return math.abs(x - y) < 1e-5 end

local a = oxy.Actor()
local cases = {
    {"setX", {12.5}, "getX", 12.5},
    {"setY", {-3}, "getY", -3},
    {"setW", {40}, "getW", 40},
    {"setH", {30}, "getH", 30},
    {"setRotation", {math.pi}, "getRotation", math.pi},
    {"setRotationDegrees", {90}, "getRotationDegrees", 90},
    {"setScaleX", {1.5}, "getScaleX", 1.5},
    {"setScaleY", {0.5}, "getScaleY", 0.5},
    {"setAlpha", {128}, "getAlpha", 128},
    {"setAlpha", {300}, "getAlpha", 255},
    {"setAlpha", {-5}, "getAlpha", 0},
    {"setPriority", {7}, "getPriority", 7},
    {"setPriority", {70000}, "getPriority", 4464},
    {"setPriority", {-1}, "getPriority", -1},
    {"setName", {"hero"}, "getName", "hero"},
    {"setVisible", {false}, "getVisible", false},
    {"setVisible", {1}, "getVisible", true},
    {"setVisible", {}, "getVisible", false},
    {"setTouchEnabled", {nil}, "getTouchEnabled", false},
    {"setTouchEnabled", {true}, "getTouchEnabled", true},
}
for i, case in ipairs(cases) do
    local setter, args, getter, want = table.unpack(case)
    assert(a[setter](a, table.unpack(args, 1, #args)) == a, setter .. " returns its object")
    local got = a[getter](a)
    if type(want) == "number" then
        assert(near(got, want), ("case %d %s: got %s, want %s"):format(i, setter, tostring(got), tostring(want)))
    else
        assert(got == want, ("case %d %s: got %s"):format(i, setter, tostring(got)))
    end
end
assert(math.type(a:getAlpha()) == "integer" and math.type(a:getPriority()) == "integer")
assert(oxy.Actor():getName() == "")

-- Pairs and increments.
a:setPosition(1, 2):incPosition(10, 20)
assert(a:getX() == 11 and a:getY() == 22)
a:setSize(5, 6):incSize(1, -1)
assert(a:getW() == 6 and a:getH() == 5)

-- setScale: one number for both, two for each, anything else refused.
a:setScale(2)
assert(a:getScaleX() == 2 and a:getScaleY() == 2)
a:setScale(2, 3)
assert(a:getScaleX() == 2 and a:getScaleY() == 3)
assert(a:getScaledW() == 12 and a:getScaledH() == 15)
expect_error(function() a:setScale("2") end, "scale: bad #1")
expect_error(function() a:setScale() end, "scale: bad #1")
a:setScale(4, "x")
assert(a:getScaleX() == 4 and a:getScaleY() == 4, "a second argument that is no number is ignored")

-- Argument checks.
expect_error(function() a:setX("x") end, "number expected")
expect_error(function() a:setAlpha(1.5) end, "number has no integer representation")
expect_error(function() a:setPriority(0.5) end, "number has no integer representation")

-- alignClient, anchors.
local parent, kid = oxy.Actor(), oxy.Actor()
parent:setSize(200, 100)
kid:alignClient(10, 20, 5)
assert(kid:getX() == 0 and kid:getW() == 0, "nothing without a parent")
kid:setParent(parent)
kid:alignClient(10, 20, 5)
assert(kid:getX() == 10 and kid:getY() == 5 and kid:getW() == 170 and kid:getH() == 95)
kid:alignClient()
assert(kid:getX() == 0 and kid:getW() == 200 and kid:getH() == 100)
expect_error(function() kid:alignClient("left") end, "number expected")

kid:setPosition(10, 10):setSize(20, 40):setPosForAnchor(0.5, 0.25)
assert(kid:getX() == 20 and kid:getY() == 20)
kid:setPosForAnchor()
assert(kid:getX() == 20 and kid:getY() == 20)
kid:alignPosAnchor(0.5, 1)
assert(kid:getX() == 100 and kid:getY() == 100)
local orphan = oxy.Actor():setPosition(3, 4)
orphan:alignPosAnchor(1, 1)
assert(orphan:getX() == 3 and orphan:getY() == 4)

-- roundPosition adds the fractional part of the anchor point.
local r = oxy.Actor():setX(10.25)
r:roundPosition()
assert(r:getX() == 10.5)
r:roundPosition()
assert(r:getX() == 11.0)
local n = oxy.Actor():setX(-0.25)
n:roundPosition()
assert(n:getX() == -0.5, "fmodf keeps the sign")
local anchored = oxy.Actor():setSize(3, 0):setAnchor(0.5, 0)
anchored:roundPosition()
assert(anchored:getX() == 0.5)
anchored:setAnchorInPixels(2, 0)
assert(anchored:getX() == 0.5)

-- Flags without getters are still settable and chain.
assert(a:setCull(true) == a)
assert(a:getPressed() == 0 and a:getOvered() == 0)

-- Coordinates between actors.
local stage = scenetest.makeGlobalStage()
local outer, inner, other = oxy.Actor(), oxy.Actor(), oxy.Actor()
outer:setPosition(100, 0):setParent(stage)
inner:setPosition(10, 10):setParent(outer)
other:setPosition(0, 50):setParent(stage)
local x, y = inner:local2actor(1, 1)
assert(x == 111 and y == 11)
x, y = inner:local2actor(1, 1, inner)
assert(x == 1 and y == 1)
x, y = inner:local2actor(1, 1, outer)
assert(x == 11 and y == 11)
x, y = inner:local2actor(1, 1, other)
assert(x == 111 and y == -39)
x, y = stage:local2actor(5, 6)
assert(x == 5 and y == 6)
x, y = inner:actor2local(111, 11)
assert(x == 1 and y == 1)
x, y = inner:actor2local(11, 11, outer)
assert(x == 1 and y == 1)
x, y = inner:actor2local(4, 4, inner)
assert(x == 4 and y == 4)
x, y = oxy.getStage():actor2local(7, 8)
assert(x == 7 and y == 8)
scenetest.dropGlobalStage()

-- Clocks are required objects.
expect_error(function() a:setClock(nil) end, "expect userdata, got nil")
assert(a:getClock() == nil)
assert(a:setShaderBasePre(nil) == a)
local clock = oxy.Clock()
assert(a:setClock(clock) == a)
assert(getmetatable(a:getClock()).___type == "class<oxy.Clock>")
