-- The index goes into the URL's "%s" as text; an integer as its decimal.
serve_echo("f")
local c = srv.getClient()
c:query(0, "f", 1)
exchange()
srv.setIndex(7)
c:query(0, "f", 1)
exchange()
srv.setIndex("7")
c:query(0, "f", 1)
exchange()
srv.setIndex(4294967295)
c:query(0, "f", 1)
exchange()
local r = requests()
assert(r[1].path == "/bo/", r[1].path)
assert(r[2].path == "/bo/7" and r[3].path == "/bo/7", r[2].path)
assert(r[4].path == "/bo/4294967295", r[4].path)
expect_error(function() srv.setIndex({}) end, "string expected")

-- An integer index is a terminal's number, 0 to 2^32 - 1: one outside is
-- refused, never wrapped onto another terminal's address.
for _, index in ipairs({4294967296 + 7, -3, -1, math.mininteger, math.maxinteger}) do
  expect_error(function() srv.setIndex(index) end, "bad argument #1 to 'setIndex' (out of range)")
end
expect_error(function() srv.setIndex(7.5) end, "number has no integer representation")
assert(srv.status().url:find("/bo/4294967295", 1, true), "a refused index leaves the URL as it was")
srv.setIndex(0)
assert(srv.status().url:find("/bo/0", 1, true))
srv.setIndex(4294967295)

-- The link at a glance.
local s = srv.status()
assert(s.url:find("/bo/4294967295", 1, true) and s.pending == 0 and s.sending == false)
c:query(0, "f", 1)
assert(srv.status().pending == 1)
exchange()
assert(srv.status().pending == 0)
