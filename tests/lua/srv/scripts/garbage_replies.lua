-- Replies that cannot be read end every unanswered query with 30 "bad rx
-- data"; nothing escapes the client's frame step.
local c = srv.getClient()
serve_raw("not a reply at all")
local q = c:query(0, "f", 1, function() error("must not run") end)
exchange()
assert(q:isError() and q:getError().code == 30 and q:getError().text == "bad rx data")
local failed, code, text = srv.isError()
assert(failed and code == 30 and text == "bad rx data")
srv.resetError()

-- A result array shorter than the batch: the first queries keep their
-- results, the rest end with 30.
serve_short(1)
local a = c:query(0, "f", "a")
local b = c:query(0, "f", "b")
local d = c:query(0, "f", "d")
exchange()
assert(a:getResult() == "a")
assert(b:getError().code == 30 and d:getError().code == 30)
assert(select(2, srv.isError()) == 30)
srv.resetError()

-- An HTTP failure: 28 "no connection to server", overwriting a held error.
serve_raw("junk")
c:query(0, "f", 1)
exchange()
serve_raw("", 500)
local t = c:query(0, "f", 1)
exchange()
assert(t:getError().code == 28 and t:getError().text == "no connection to server")
assert(select(2, srv.isError()) == 28)

-- The client keeps working afterwards.
serve_by_function()
serve_echo("f")
srv.resetError()
local ok = c:query(0, "f", "again")
exchange()
assert(ok:getResult() == "again" and not srv.isError())
