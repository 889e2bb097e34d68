-- A saved table comes back equal, as a new table each time.
local value = {a = 1, b = {"x"}, f = 2.5, t = true, s = "text"}
assert(oxy.Cookie.save(value) == true)
local first, second = oxy.Cookie.load(), oxy.Cookie.load()
assert(not rawequal(first, value) and not rawequal(first, second))
assert(first.a == 1 and math.type(first.a) == "integer")
assert(first.b[1] == "x" and #first.b == 1)
assert(first.f == 2.5 and first.t == true and first.s == "text")

-- A stored nil is nil, not a table.
assert(oxy.Cookie.save(nil) == true)
assert(oxy.Cookie.load() == nil)

-- Numbers keep the serialiser's integer and float behaviour.
oxy.Cookie.save(100)
assert(math.type(oxy.Cookie.load()) == "integer")
oxy.Cookie.save(1000)
local thousand = oxy.Cookie.load()
assert(math.type(thousand) == "float" and thousand == 1000.0)
-- As the page says: whole numbers from -25 to 150 come back as integers,
-- every other one as a float.
assert(oxy.Cookie.save({150, 151, -25, -26}) == true)
local edges = oxy.Cookie.load()
assert(math.type(edges[1]) == "integer" and math.type(edges[2]) == "float" and edges[2] == 151)
assert(math.type(edges[3]) == "integer" and math.type(edges[4]) == "float" and edges[4] == -26)
