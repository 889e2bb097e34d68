-- The image file and the sealed side files.
local fm = oxy.flat_memory
local s = fm.Storage("files")
local m = s:create_Map()
m.n = s:create("uint32")
m.t = s:create_String(4)
m.n, m.t = 77, "abcd"
assert(s:save() == true)
m.n, m.t = 0, ""
s:load()
assert(m.n == 77 and m.t == "abcd")

-- A layout declared longer than the file reads zeros past its end.
local again = fm.Storage("files")
local n2 = again:create("uint32")
local t2 = again:create_String(4)
local extra = again:create("uint16")
extra = nil
local longer = again:create_Map()
longer.x = again:create("uint8")
longer.x = 5
again:load()
assert(longer.x == 0)

assert(s:save_file("notes", "secret\0text", 1234) == true)
assert(s:load_file("notes", 1234) == "secret\0text")
assert(s:load_file("notes", 1235) == nil)
assert(select("#", s:load_file("notes", 1235)) == 0)
assert(s:load_file("never", 1234) == nil)
-- Keys are taken as their low 32 bits.
assert(s:load_file("notes", 1234 + (1 << 32)) == "secret\0text")
assert(s:save_file("notes", "", 1234) == true)
assert(s:load_file("notes", 1234) == nil)
expect_error(function() s:save_file("../escape", "x", 1) end, "bad file name")
expect_error(function() s:load_file("a/b", 1) end, "bad file name")
-- ".crash-side.lOOu2W" would have the shape of a temporary file, which a start removes.
expect_error(function() fm.Storage(".crash"):save_file("side.lOOu2W", "x", 1) end, "bad file name")
expect_error(function() fm.Storage(".crash"):load_file("side.lOOu2W", 1) end, "bad file name")
expect_error(function() s:save_file("x", "y", 1.5) end, "number has no integer representation")
