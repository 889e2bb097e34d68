-- An element error ends only its own query: the queries after it take
-- their results, and their done functions run.
serve_echo("ok")
serve_error("bad", 17, "not allowed")
local c = srv.getClient()
local done = {}
local first = c:query(0, "ok", 1, function() done[#done + 1] = "first" end)
local second = c:query(0, "bad", 2, function() done[#done + 1] = "second" end)
local third = c:query(0, "ok", 3, function() done[#done + 1] = "third" end)
exchange()
assert(first:getResult() == 1)
assert(second:isError())
local err = second:getError()
assert(err.code == 17 and err.text == "not allowed")
expect_error(function() second:getResult() end, "query error")
assert(not third:busy() and not third:isError() and third:getResult() == 3)
assert(#done == 2 and done[1] == "first" and done[2] == "third", table.concat(done, " "))

local failed, code, text = srv.isError()
assert(failed == true and code == 17 and text == "not allowed")
srv.resetError()
assert(srv.isError() == false, "reset clears the flag")

-- A batch error ends every query; the first error since the reset is kept.
serve_batch_error(55, "server busy")
local x = c:query(0, "ok", 1)
local y = c:query(0, "ok", 2)
exchange()
assert(x:getError().code == 55 and y:getError().text == "server busy")
failed, code = srv.isError()
assert(failed and code == 55)
serve_batch_error(56, "later")
c:query(0, "ok", 1)
exchange()
assert(select(2, srv.isError()) == 55, "the first error is kept")

-- Batch error 11: the session has expired, the sid is emptied.
srv.resetError()
srv.setSid("s1")
serve_sid("s1")
serve_batch_error(11, "sid expired")
c:query(0, "ok", 1)
exchange()
assert(srv.getSid() == "")
