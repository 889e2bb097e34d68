-- Arrays: elements by number, their bytes as a string.
local fm = oxy.flat_memory
local s = fm.Storage("arrays")
local a = s:create_Array(3, "uint8")
assert(#a == 3 and a.__size == 3 and tostring(a) == "flat array, 3 bytes")
a[1], a[2], a[3] = 65, 66, 67
assert(a.__get_bytes(1, -1) == "ABC")
assert(a.__get_bytes(0, 2) == "")
assert(a.__get_bytes(2, 1) == "B")
assert(a.__get_bytes(4, 1) == "")
a.__set_bytes("xy")
assert(a[1] == 120 and a[2] == 121 and a[3] == 67)
-- An element beyond the array is refused with the range it has, and one
-- beyond 2^32 does not wrap onto another element.
for _, number in ipairs({0, -1, 4, 2147483648, 4294967297, math.maxinteger, math.mininteger}) do
    local says = "flat array: element " .. number .. " is outside its elements 1 ... 3"
    expect_error(function() return a[number] end, says)
    expect_error(function() a[number] = 1 end, says)
end
assert(a[1] == 120, "nothing written")
expect_error(function() return a.length end, "unknown value name: length")
expect_error(function() return a[{}] end, "number expected")
local seen = {}
for i, value in pairs(a) do seen[i] = value end
assert(#seen == 3 and seen[3] == 67)
assert(a.__lua[2] == 121)

-- Elements made by a function, containers included; they stay in place.
local rows = s:create_Array(2, function()
    local row = s:create_Map()
    row.id = s:create("uint16")
    row.tag = s:create_String(2)
    return row
end)
rows[1].id = 10
rows[2].tag = "ok"
local copy = rows.__lua
assert(copy[1].id == 10 and copy[2].tag == "ok" and rows.__size == 8)
expect_error(function() s:create_Array(2, function() return 5 end) end, "expect userdata, got number")
expect_error(function() s:create_Array(2, function() error("made no element") end) end, "made no element")
expect_error(function() s:create_Array(-1, "uint8") end, "count")
local empty = s:create_Array(0, "uint8")
assert(#empty == 0 and empty.__size == 0)
-- It begins at the end of the image: no byte access reaches past it.
expect_error(function() return empty.__get_bytes(1, -1) end, "outside its image")
expect_error(function() return empty.__calc_hash() end, "outside its image")
