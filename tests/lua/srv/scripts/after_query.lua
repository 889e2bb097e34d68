-- After-query functions run after each query call of the world, right after
-- the query was queued; one that queries itself does not run them again;
-- an error reaches the caller of query and the query stays queued.
serve_echo("f")
local c = srv.getClient()
local calls = 0
assert(c:addAfterQueryFunc(function()
    calls = calls + 1
    if calls == 1 then c:query(0, "f", "inner") end
end) == c)
c:query(0, "f", "outer")
assert(calls == 1, calls)
exchange()
local q = requests()[1].queries
assert(#q == 2 and q[1].func == "f")

expect_error(function() c:addAfterQueryFunc(42) end, "bad argument #1 to 'addAfterQueryFunc' (function expected, got number)")

c:addAfterQueryFunc(function() error("after failed") end)
expect_error(function() c:query(0, "f", 1) end, "after failed")
exchange()
assert(#requests() == 2 and #requests()[2].queries == 1, "the query stayed queued")
