-- LOCK and the unlock callback: once per outermost LOCK of a changed image.
local fm = oxy.flat_memory
local s = fm.Storage("lock")
local m = s:create_Map()
m.n = s:create("uint32")
local calls = 0
s:on_unlock(function() calls = calls + 1 end)

s:LOCK(function() end)
assert(calls == 0)
s:LOCK(function()
    s:LOCK(function()
        s:LOCK(function() m.n = 1 end)
    end)
    assert(calls == 0)
end)
assert(calls == 1)

-- A write outside any LOCK is reported by the next one, even an empty one.
m.n = 2
s:LOCK(function() end)
assert(calls == 2)
-- Clearing is no change.
m.__clear()
s:LOCK(function() end)
assert(calls == 2)

-- An error leaves the image changed, and comes back with a traceback.
local ok, message = pcall(s.LOCK, s, function() m.n = 3; error("inside lock") end)
assert(not ok and message:find("inside lock", 1, true) and message:find("traceback", 1, true))
assert(calls == 2)
s:LOCK(function() end)
assert(calls == 3)

-- The callback's own writes are not reported again; its errors keep the change.
s:on_unlock(function() calls = calls + 1; m.n = m.n + 100 end)
m.n = 4
s:LOCK(function() end)
s:LOCK(function() end)
assert(calls == 4 and m.n == 104)
s:on_unlock(function() error("callback failed") end)
m.n = 5
expect_error(function() s:LOCK(function() end) end, "callback failed")
-- No function: nothing runs and the change stays until one is set.
s:on_unlock()
s:LOCK(function() end)
expect_error(function() s:on_unlock("not a function") end, "bad argument #1 to 'on_unlock' (function expected, got string)")
s:LOCK(function() end)
s:on_unlock(function() calls = calls + 1 end)
s:LOCK(function() end)
assert(calls == 5)

-- Another Storage of the image has its own callback but shares the change.
local t = fm.Storage("lock")
local seen = 0
t:on_unlock(function() seen = seen + 1 end)
m.n = 6
t:LOCK(function() end)
assert(seen == 1)
s:LOCK(function() end)
assert(calls == 5)

-- A callback set in a coroutine runs in whatever thread calls LOCK.
local co = coroutine.wrap(function()
    s:on_unlock(function() calls = calls + 10 end)
    coroutine.yield()
    m.n = 7
    s:LOCK(function() end)
end)
co()
m.n = 8
s:LOCK(function() end)
assert(calls == 15)
co()
assert(calls == 25)
expect_error(function() s:LOCK() end, "bad argument")
