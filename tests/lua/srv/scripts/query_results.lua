-- Queries made in one frame go out together in queue order and take their
-- results by position; done functions get nil and the decoded value.
serve_echo("echo")
serve_nodata("empty")
local c = srv.getClient()
local seen = {}
local a = c:query(5, "echo", {x = 1, list = {1, 2, 3}}, function(first, value)
    assert(first == nil)
    seen[#seen + 1] = value
end)
local b = c:query(0, "echo", 1)
local e = c:query(7, "empty")
assert(a:busy() and b:busy() and e:busy())
expect_error(function() a:getResult() end, "no result")
exchange()

local r = requests()
assert(#r == 1, #r)
local q = r[1].queries
assert(#q == 3)
assert(q[1].func == "echo" and q[1].app == 5 and q[1].par)
assert(q[2].app == nil and q[2].par, "app 0 is not sent")
assert(q[3].app == 7 and not q[3].par, "no par is not sent")

assert(not a:busy() and not a:isError())
local value = a:getResult()
assert(value.x == 1 and value.list[3] == 3)
assert(#seen == 1 and seen[1].list[2] == 2)
assert(b:getResult() == 1)
assert(select("#", e:getResult()) == 0, "a result without data is no value")
expect_error(function() a:getError() end, "no error")
assert(not srv.isError())

-- Functions, userdata and threads in par are sent as nil.
local f = c:query(0, "echo", {1, fn = print, co = coroutine.create(print)})
exchange()
local got = f:getResult()
assert(got[1] == 1 and got.fn == nil and got.co == nil)

-- A number where done goes is refused, and nothing is sent.
expect_error(function() c:query(0, "echo", 3, 42) end, "bad argument #4 to 'query' (function expected, got number)")
local n = c:query(0, "echo", 3, nil)
exchange()
assert(n:getResult() == 3)

expect_error(function() c:query("x", "echo") end, "number expected")
expect_error(function() c:query(1, nil) end, "string expected")
