-- Attached values and the enabled state.

local a = oxy.Actor()
assert(a:getObj() == nil)
assert(a:getEnabled() == true and a:isAbsEnabled() == true)

-- The same table comes back, also through a coroutine.
local t = {}
assert(a:setObj(t) == a)
assert(a:getObj() == t)
local fromCo
coroutine.wrap(function() fromCo = a:getObj() end)()
assert(fromCo == t)
local inner = {}
coroutine.wrap(function() a:setObj(inner) end)()
assert(a:getObj() == inner)
a:setObj(nil)
assert(a:getObj() == nil)
a:setObj()
assert(a:getObj() == nil)
a:setObj(false)
assert(a:getObj() == false)

-- A value referring to its own actor keeps it; destroy lets go.
do
    local cyc = oxy.Actor()
    cyc:setObj({me = cyc})
    cyc:destroy()
    assert(cyc:getObj() == nil)
end

-- Disabling off the stage: bit and touch flags, no event.
local off = oxy.Actor()
local fired = 0
off:addOnChangeAbsEnabled(function() fired = fired + 1 end)
assert(off:setEnabled(false) == off)
assert(off:getEnabled() == false and off:getTouchEnabled() == false and not scenetest.touchChildren(off))
assert(fired == 0 and off:isAbsEnabled() == true)
off:setEnabled(true)
assert(off:getTouchEnabled() == true and scenetest.touchChildren(off))

-- Under the stage: the event fires on the actor and on every descendant that
-- carries a LuaObject and changes; plain actors are passed through.
local stage = scenetest.makeGlobalStage()
local top, plain, deep, child = oxy.Actor(), oxy.Actor(), oxy.Actor(), oxy.Actor()
top:setParent(stage); plain:setParent(top); deep:setParent(plain); child:setParent(top)
deep:setObj("deep")
local events = {}
for name, actor in pairs({top = top, deep = deep, child = child, plain = plain}) do
    actor:addOnChangeAbsEnabled(function(data, e)
        events[#events + 1] = name
        assert(e:getType() == 1313165133)
    end)
end
top:setEnabled(false)
table.sort(events)
assert(table.concat(events, ",") == "deep,top", table.concat(events, ","))
assert(top:isAbsEnabled() == false and deep:isAbsEnabled() == false)
assert(child:isAbsEnabled() == true, "an actor without LuaObject keeps its answer")
events = {}
top:setEnabled(false)
assert(#events == 0, "the same state again fires nothing")
top:setEnabled(true)
table.sort(events)
assert(table.concat(events, ",") == "deep,top")

-- A descendant disabled by itself stops the descent below it.
local below = oxy.Actor(); below:setParent(deep); below:setObj(1)
deep:setEnabled(false)
assert(below:isAbsEnabled() == false)
events = {}
top:setEnabled(false)
assert(table.concat(events, ",") == "top", table.concat(events, ","))

-- setParent under a disabled parent updates the moved subtree.
local mover = oxy.Actor(); mover:setObj(0)
mover:setParent(stage)
assert(mover:isAbsEnabled() == true)
mover:setParent(top)
assert(mover:isAbsEnabled() == false)
mover:setParent(stage)
assert(mover:isAbsEnabled() == true)
scenetest.dropGlobalStage()
