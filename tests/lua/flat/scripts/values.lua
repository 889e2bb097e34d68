-- Scalars and strings: where they land, what they accept and what they read back.
local fm = oxy.flat_memory
local a, b = fm.Storage("values_shared"), fm.Storage("values_shared")
local wide = a:create("uint32")
local m = a:create_Map()
m.wide = wide
m.wide = 0x12345678
-- Another Storage of the name lays out from 0 again: a narrower value reads the first bytes.
local mb = b:create_Map()
mb.narrow = b:create("uint16")
assert(mb.narrow == 0x5678)
mb.narrow = 1
assert(m.wide == 0x12340001)

local s = fm.Storage("values_kinds")
local v = s:create_Map()
v.b, v.u8, v.u16, v.u64 = s:create("bool"), s:create("uint8"), s:create("uint16"), s:create("uint64")
v.str = s:create_String(4)
assert(v.b == false and v.u8 == 0 and v.u64 == 0 and v.str == "")
v.b = 0        -- Lua truth: 0 is true
assert(v.b == true)
v.b = nil
assert(v.b == false)
v.u8 = 255
v.u8 = "7"     -- a numeric text converts
assert(v.u8 == 7 and math.type(v.u8) == "integer")
expect_error(function() v.u8 = 256 end, "bad int type")
expect_error(function() v.u8 = -1 end, "bad int type")
expect_error(function() v.u16 = 65536 end, "bad int type")
expect_error(function() v.u8 = 1.5 end, "number has no integer representation")
expect_error(function() v.u8 = "x" end, "number expected")
assert(v.u8 == 7)
v.u64 = -1     -- eight 0xFF bytes, read back as the unsigned value's float
assert(math.type(v.u64) == "float" and v.u64 == 2.0 ^ 64)
v.u64 = math.maxinteger
assert(v.u64 == math.maxinteger)
v.str = "hello"
assert(v.str == "hell")
v.str = "hi"
assert(v.str == "hi")
v.str = 12
assert(v.str == "12")
v.str = "a\0b"
assert(v.str == "a")
expect_error(function() v.str = {} end, "string expected")

expect_error(function() s:create("int32") end, "unknown type")
expect_error(function() s:create_String(-1) end, "string size")
expect_error(function() s:create_String(70000) end, "string size")
expect_error(function() s:create_String(1.5) end, "number has no integer representation")
s:create_String(65515)  -- after 16 bytes: 4 left
expect_error(function() s:create_String(1000) end, "passes 65535 bytes")
expect_error(function() s:create("uint64") end, "passes 65535 bytes")
-- What was refused took nothing: the last 4 bytes are still free.
local last = s:create_Map()
last.s = s:create_String(4)
expect_error(function() s:create("uint8") end, "passes 65535 bytes")
-- The last in the shape of a crashed save's temporary file, which a start removes.
for _, name in ipairs({"", "a/b", "a\\b", "..", "x..y", "nul\0", ".crashimg.lOOu2W"}) do
    expect_error(function() fm.Storage(name) end, "bad image name")
end
