-- Maps: fields declared by assigning values, read and written by name.
local fm = oxy.flat_memory
local s = fm.Storage("maps")
local m = s:create_Map()
assert(tostring(m) == "flat map, 0 bytes" and m.__size == 0 and #m == 0)
m.b = s:create("uint8")
m.a = s:create("uint16")
m.c = s:create_String(3)
assert(#m == 3 and m.__size == 6 and tostring(m) == "flat map, 6 bytes")

local names = {}
for name, value in pairs(m) do names[#names + 1] = name .. "=" .. tostring(value) end
assert(table.concat(names, ",") == "a=0,b=0,c=")

assert(m.missing == nil)
expect_error(function() m.missing = 1 end, "unknown value name: missing")
expect_error(function() m.a = s:create("uint8") end, "value 'a' is already defined")
local other = s:create_Map()
-- Only flat-memory objects declare fields; a table is a value for a field.
expect_error(function() other.x = m.__lua end, "unknown value name: x")
local shared = s:create("uint8")
other.first = shared
expect_error(function() m.d = shared end, "value 'd' is already assigned")
expect_error(function() other.loop = other end, "contains its map")

-- Numbers name fields by their text.
m[5] = s:create("bool")
assert(m["5"] == false)

-- A field named like a special key hides it.
local h = s:create_Map()
h.__size = s:create("uint32")
h.__size = 77
assert(h.__size == 77)

-- Plain copies, hashes and clearing.
m.a, m.b, m.c = 513, 2, "xyz"
local copy = m.__lua
assert(copy.a == 513 and copy.b == 2 and copy.c == "xyz" and copy["5"] == false)
local hash = m.__calc_hash()
assert(math.type(hash) == "integer" and hash >= 0 and hash == m:__calc_hash())
m.__clear()
assert(m.a == 0 and m.c == "" and m.__calc_hash() ~= hash)

-- A nested map is used in place and outlives the tree that held it.
local outer = s:create_Map()
outer.inner = s:create_Map()
outer.inner.value = s:create("uint32")
local inner = outer.inner
outer = nil
collectgarbage()
inner.value = 9
assert(inner.value == 9)
-- Assigning a plain value to a container field changes nothing.
local holder = s:create_Map()
holder.box = s:create_Map()
holder.box.v = s:create("uint8")
holder.box.v = 3
holder.box = 5
assert(holder.box.v == 3)
expect_error(function() holder.again = inner end, "value 'again' is already assigned")

-- __init_size counts the fields, not what was laid out between them.
local sized = s:create_Map()
sized.x = s:create("uint8")
s:create("uint64")
sized.y = s:create("uint8")
assert(sized.__size == 10)
sized.__init_size()
assert(sized.__size == 2)
