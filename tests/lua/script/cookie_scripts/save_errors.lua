-- Values the serialiser cannot write raise and leave the stored value alone.
oxy.Cookie.save("kept")
local unsupported = "serialize: structure contains unsupported data types"
expect_error(function() oxy.Cookie.save() end, unsupported)
-- With a colon the module table itself is the value; it holds functions.
expect_error(function() oxy.Cookie:save() end, unsupported)
expect_error(function() oxy.Cookie.save({callback = print}) end, unsupported)
expect_error(function() oxy.Cookie.save(coroutine.create(print)) end, unsupported)
assert(oxy.Cookie.load() == "kept")

-- A whole number a double cannot hold exactly is refused wherever it sits,
-- not rounded: a save that said true would give back another number.
local inexact = "serialize: the value holds a whole number that a double cannot hold exactly " ..
                "(beyond 2^53 in magnitude): "
local beyond = math.tointeger(2^53) + 1
for _, case in ipairs({
    {beyond, tostring(beyond)},
    {-beyond, tostring(-beyond)},
    {math.maxinteger, tostring(math.maxinteger)},
    {{credits = {1, 2, beyond}}, tostring(beyond)},
    {{[beyond] = true}, tostring(beyond)},
}) do
    expect_error(function() oxy.Cookie.save(case[1]) end, inexact .. case[2])
    assert(oxy.Cookie.load() == "kept")
end
-- Those a double holds are kept, as floats by the serialiser's rule.
for _, whole in ipairs({math.tointeger(2^53), math.tointeger(2^53) + 2, math.mininteger, -math.tointeger(2^53)}) do
    assert(oxy.Cookie.save({whole}) == true)
    assert(oxy.Cookie.load()[1] == whole)
end
