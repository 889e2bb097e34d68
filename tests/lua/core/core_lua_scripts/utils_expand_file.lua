-- expandFile resolves against the folder of the script `level` Lua calls
-- beyond the caller.
local expander = require("modules/expander")

assert(oxy.utils.expandFile("img/a.png", 0) == "/img/a.png")
assert(oxy.utils.expandFile("./a//b/../c.png", 0) == "/a/c.png")
assert(oxy.utils.expandFile("/abs/./x/../y.png", 0) == "/abs/y.png")

-- Called inside /modules/expander.lua: level 0 is that script, level 1 this one.
assert(expander.expand("x.png", 0) == "/modules/x.png", expander.expand("x.png", 0))
assert(expander.expand("x.png", 1) == "/x.png", expander.expand("x.png", 1))
assert(expander.expand("../x.png", 0) == "/x.png")

local ok, message = pcall(oxy.utils.expandFile, "../../x", 0)
assert(not ok and message == "bad path", tostring(message))
ok, message = pcall(expander.expand, "../../x", 0)
assert(not ok and message == "bad path", tostring(message))

expect_error(function() oxy.utils.expandFile("x") end, "bad argument #2")
expect_error(function() oxy.utils.expandFile("x", 0.5) end, "number has no integer representation")
expect_error(function() oxy.utils.expandFile("x", -1) end, "bad level")
