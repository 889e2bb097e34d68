-- oxy.share.lock: five results through the result rule, errors with their
-- text and a traceback, and store operations inside.
local share = oxy.share
local board = share.get("lock.board")
board.items = {a = 1}

local results = table.pack(share.lock(function() return board.items end))
assert(results.n == 5 and results[2] == nil and results[5] == nil)
local snapshot = results[1]
assert(type(snapshot) == "table" and getmetatable(snapshot) == nil and snapshot.a == 1)
board.items.a = 2
assert(snapshot.a == 1, "a snapshot is not changed by the store")

-- Sequences become arrays; nested containers nested tables.
local v = share.Vector()
v:push_back("x")
v:push_back({inner = true})
local array = share.lock(function() return v end)
assert(#array == 2 and array[1] == "x" and array[2].inner == true)

-- Scalars pass; fewer results are nils; a sixth is dropped.
local r = table.pack(share.lock(function() return 1, "two", false, 4.5, nil, "sixth" end))
assert(r.n == 5 and r[1] == 1 and r[2] == "two" and r[3] == false and r[4] == 4.5 and r[5] == nil)
assert(select("#", share.lock(function() end)) == 5)

-- Results of other kinds are refused.
expect_error(function() share.lock(function() return {} end) end, "type table not supported")
expect_error(function() share.lock(function() return print end) end, "type function not supported")
expect_error(function() share.lock(function() return 1, coroutine.create(print) end) end, "type thread not supported")
expect_error(function() share.lock(function() return io.stdout end) end, "type userdata not supported")

-- Errors: the message with a traceback, or "unknown error".
local ok, message = pcall(share.lock, function() error("inner failure") end)
assert(not ok and message:find("inner failure", 1, true) and message:find("\nstack traceback:", 1, true), message)
for _, value in ipairs({{}, true}) do
    ok, message = pcall(share.lock, function() error(value) end)
    assert(not ok and message == "unknown error", tostring(message))
end
ok, message = pcall(share.lock, function() error() end)
assert(not ok and message == "unknown error", tostring(message))
expect_error(function() share.lock() end, "bad argument #1 to 'lock' (function expected, got no value)")
expect_error(function() share.lock(nil) end, "bad argument #1 to 'lock' (function expected, got nil)")

-- A yield inside cannot cross the lock.
local co = coroutine.create(function() return share.lock(function() coroutine.yield() end) end)
local resumed, why = coroutine.resume(co)
assert(not resumed and why:find("yield across", 1, true), why)

-- Inside, named maps are fetched and changed, and lock nests.
share.lock(function()
    local counter = share.get("lock.counter")
    counter.n = (counter.n or 0) + 1
    share.lock(function() counter.n = counter.n + 1 end)
end)
assert(share.get("lock.counter").n == 2)

-- A container that holds itself has no snapshot.
local loop = share.Map()
loop.self = loop
expect_error(function() share.lock(function() return loop end) end, "structure contains itself")
loop.self = nil
