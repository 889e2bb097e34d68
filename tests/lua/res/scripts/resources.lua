-- oxy.getResources: the world's collection as an opaque value, there before
-- any resource was made; resources of one key are one object in it.
local r = oxy.getResources()
assert(type(r) == "userdata" and getmetatable(r).___type == "class<oxy.Resources>")
assert(oxy.getResources() ~= nil)
expect_error(function() return r:get("x") end, "")
-- oxy.Resources has no constructor.
expect_error(function() oxy.Resources() end, "attempt to call")

-- Two constructors of one name: two values of one animation.
local a, b = oxy.ResAnim("img/a.png"), oxy.ResAnim("/img/a.png")
assert(a ~= b)
a:setFramesCount(3)
assert(b:getFramesCount() == 3)
-- Another spelling of the same path is the same key.
assert(oxy.ResAnim("img/../img/./a.png"):getFramesCount() == 3)
