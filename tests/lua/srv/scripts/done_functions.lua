-- A done function's error is logged and stays with its query; the other
-- queries of the batch and the client go on. A done function may queue a
-- further query; onDone calls its function at once.
serve_echo("f")
local c = srv.getClient()
local later
local bad = c:query(0, "f", 1, function() error("done failed") end)
local good = c:query(0, "f", 2, function(_, v)
    later = c:query(0, "f", v + 1, function(_, w) result = w end)
end)
exchange()
assert(bad:isError() and bad:getError().text:find("done failed", 1, true), bad:getError().text)
assert(bad:getError().code == -1 and bad:getError().text:find("\nstack traceback:", 1, true), bad:getError().text)
assert(good:getResult() == 2 and not good:isError())
assert(later and later:busy())
exchange()
assert(result == 3)

local q = c:query(0, "f", 9)
local calledWith
assert(q:onDone(function(x) calledWith = x end) == q, "onDone returns the query")
assert(calledWith == q, "called at once, also while busy")
expect_error(function() q:onDone(function() error("inside onDone") end) end, "inside onDone")
expect_error(function() q:onDone(5) end, "function expected")
exchange()

-- The kit's type error for a wrong self.
expect_error(function() q.busy(c) end, "srv.ClientQuery")
expect_error(function() c.getDen(q) end, "srv.Client")
