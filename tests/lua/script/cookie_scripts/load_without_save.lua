-- A terminal that never saved anything gets an empty table, a new one each call.
local a = oxy.Cookie.load()
local b = oxy.Cookie.load("extra", "arguments")
assert(type(a) == "table" and next(a) == nil)
assert(type(b) == "table" and next(b) == nil)
assert(not rawequal(a, b))
