-- Values the serialiser cannot write raise and leave the stored value alone.
oxy.Cookie.save("kept")
local unsupported = "serialize: structure contains unsupported data types"
expect_error(function() oxy.Cookie.save() end, unsupported)
-- With a colon the module table itself is the value; it holds functions.
expect_error(function() oxy.Cookie:save() end, unsupported)
expect_error(function() oxy.Cookie.save({callback = print}) end, unsupported)
expect_error(function() oxy.Cookie.save(coroutine.create(print)) end, unsupported)
assert(oxy.Cookie.load() == "kept")
