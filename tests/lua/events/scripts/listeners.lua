-- Lua listeners on engine dispatchers: adding and removing by id and by
-- handler, data, several dispatchers, script event ids and dispatch order.
local calls = {}
local function record(data, event)
    calls[#calls + 1] = {data = data, event = event, type = event:getType(), phase = event:getPhase()}
end
local function reset() calls = {} end

-- makeEventID: "LUED" and on, per world
local idA = oxy.EventDispatcher.makeEventID()
local idB = oxy.EventDispatcher.makeEventID()
assert(idA == 1145394508, idA)
assert(idB == 1145394509, idB)

local a = oxy.EventDispatcher()
local b = oxy.EventDispatcher()

-- add returns the receiver and an id; handler(data, event)
local r, id1 = a:addEvent(idA, record, "d1")
assert(r == a and math.type(id1) == "integer")
local _, id2 = a:addEvent(idA, record)
local _, id3 = a:addEvent(idA, record, nil)
assert(id1 ~= id2 and id2 ~= id3)
assert(a:dispatchEvent(idA) == a)
assert(#calls == 3)
assert(calls[1].data == "d1" and calls[2].data == nil and calls[3].data == nil)
assert(calls[1].phase == 2 and calls[1].type == idA)
assert(getmetatable(calls[1].event) ~= nil)

-- events of another id are not heard
reset()
a:dispatchEvent(idB)
assert(#calls == 0)

-- remove by handler and data: table of cases
local function fresh()
    local d = oxy.EventDispatcher()
    d:addEvent(idA, record, "x")
    d:addEvent(idA, record, "x")
    d:addEvent(idA, record)
    d:addEvent(idA, record, 5)
    return d
end
local cases = {
    {args = {record, "x"}, removed = 2, left = 2},
    {args = {record}, removed = 1, left = 3},
    {args = {record, nil}, removed = 1, left = 3},
    {args = {record, 5}, removed = 1, left = 3},
    {args = {record, "y"}, removed = 0, left = 4},
    {args = {function() end, "x"}, removed = 0, left = 4},
}
for i, case in ipairs(cases) do
    local d = fresh()
    local receiver, n = d:removeEvent(table.unpack(case.args, 1, 2))
    assert(receiver == d, i)
    assert(n == case.removed, "case " .. i .. ": removed " .. tostring(n))
    reset()
    d:dispatchEvent(idA)
    assert(#calls == case.left, "case " .. i .. ": left " .. #calls)
end

-- removal by handler is per dispatcher
do
    local other = oxy.EventDispatcher()
    local d = oxy.EventDispatcher()
    d:addEvent(idA, record, "x")
    other:addEvent(idA, record, "x")
    local _, n = d:removeEvent(record, "x")
    assert(n == 1)
    reset()
    other:dispatchEvent(idA)
    assert(#calls == 1)
end

-- remove by id: once 1, then 0; ids of another dispatcher are not touched
do
    local d = oxy.EventDispatcher()
    local _, id = d:addEvent(idA, record)
    local _, n = b:removeEvent(id)
    assert(n == 0)
    local r2, n1 = d:removeEvent(id)
    assert(r2 == d and n1 == 1)
    local _, n2 = d:removeEvent(id)
    assert(n2 == 0)
end

-- listeners the engine added are left to removeEvents
do
    local d = oxy.EventDispatcher()
    local engineId = test.engineListener(d, idA)
    local _, n = d:removeEvent(engineId)
    assert(n == 0 and test.listenersOn(d) == 1)
    d:addEvent(idA, record)
    d:addEvent(idB, record)
    assert(d:removeEvents(idA) == 2)
    assert(test.listenersOn(d) == 1)
end

-- bad arguments
expect_error(function() a:removeEvent("x") end, "number expected")
expect_error(function() a:removeEvent(1.5) end, "no integer representation")
expect_error(function() a:removeEvent() end, "no value")
expect_error(function() a:addEvent(idA) end, "bad argument #2 to 'addEvent' (function expected, got no value)")
-- a handler that cannot be called is refused at once, not on the dispatch
local before = test.listenersOn(a)
for _, case in ipairs({{nil, "nil"}, {7, "number"}, {"f", "string"}, {{}, "table"},
                       {setmetatable({}, {__call = 1}), "table"}}) do
    expect_error(function() a:addEvent(idA, case[1]) end, "function expected, got " .. case[2])
end
assert(test.listenersOn(a) == before)
local calls = 0
local callable = setmetatable({}, {__call = function(self, data, e) calls = calls + data end})
local fresh = oxy.EventDispatcher()
assert(fresh:addEvent(idA, callable, 5) == fresh)
fresh:dispatchEvent(idA)
assert(calls == 5, calls)
expect_error(function() a:addEvent("x", record) end, "number expected")
expect_error(function() a:dispatchEvent() end, "number expected")
expect_error(function() a:setName() end, "string expected")
expect_error(function() oxy.EventDispatcher.addEvent(5, idA, record) end, "bad argument #1 to 'addEvent' (oxy.EventDispatcher expected, got number)")
assert(a:setName("disp") == a)
