-- Queues and logs as scripts see them.
local fm = oxy.flat_memory
local s = fm.Storage("rings")
local q = s:create_Queue(3, "uint8")
assert(q:capacity() == 3 and q:count() == 0)
assert(q:pop_front() == nil and q:pop_back() == nil and q:front() == nil and q:back() == nil)
local overflowed = {}
for v = 1, 4 do overflowed[v] = q:push_back_overflow(v) end
assert(not overflowed[1] and not overflowed[3] and overflowed[4])
assert(q:count() == 3 and q:front() == 2 and q:ref(-1) == 4 and q:ref(1) == 2 and q:ref(-3) == 2)
expect_error(function() q:ref(0) end, "index = 0 is out of range")
expect_error(function() q:ref(4) end, "index out of range")
expect_error(function() q:ref(-4) end, "index out of range")
assert(q:pop_back() == 4 and q:pop_front() == 2 and q:count() == 1 and q:back() == 3)

local two = s:create_Queue(2, "uint8")
for v = 1, 3 do two:push_back_overflow(v) end
local copy = (function()
    local m = s:create_Map()
    m.q = two
    return m.__lua.q
end)()
assert(copy[1] == 3 and copy[2] == 2 and copy.count == 2 and copy.first == 2)
assert(two:front() == 2 and two:back() == 3)

-- Slots that are maps take and give tables.
local events = s:create_Queue(2, function()
    local e = s:create_Map()
    e.code = s:create("uint16")
    e.text = s:create_String(4)
    return e
end)
events:push_back_overflow({code = 7, text = "door"})
local e = events:front()
assert(e.code == 7 and e.text == "door")
expect_error(function() events:push_back_overflow({nope = 1}) end, "unknown field nope")
expect_error(function() events:push_back_overflow(5) end, "table expected")
assert(events:count() == 1)
local live = events:ref(1)
live.code = 8
assert(events:front().code == 8)

local log = s:create_Log(3, "uint32")
assert(log:count() == 0 and log:last_id() == 0 and log:get_item(1) == nil)
for v = 1, 5 do log:push_back(v * 10) end
assert(log:count() == 3 and log:last_id() == 5)
assert(log:get_item(1) == 30 and log:get_item(2) == 40 and log:get_item(3) == 50)
-- Past the entries held there is nothing, not a stale slot.
assert(log:get_item(4) == nil and log:get_item(5) == nil and log:get_item(6) == nil and log:get_item(0) == nil)
local partly = s:create_Log(4, "uint8")
partly:push_back(1)
assert(partly:get_item(1) == 1 and partly:get_item(2) == nil)

expect_error(function() s:create_Log(2, function() return s:create_Map() end) end, "expected")
expect_error(function() s:create_Queue(0, "uint8") end, "count")
expect_error(function() s:create_Log(65536, "uint8") end, "count")
expect_error(function() s:create_Queue(2, "float") end, "unknown type")
