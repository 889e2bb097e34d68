-- Errors that scripts see, with the texts that the host's logs show.
local c = oxy.Counter()
expect_error(function() c:add(-1) end, "add: negative amount -1%")
expect_error(function() c:add(1.5) end, "number has no integer representation")
expect_error(function() oxy.Counter.add(5, 1) end, "bad argument #1 to 'add' (oxy.Counter expected, got number)")
expect_error(function() oxy.StepCounter.step(c) end, "bad argument #1 to 'step' (oxy.StepCounter expected, got oxy.Counter)")
expect_error(function() c.nothing = 1 end, "property 'class<oxy.Counter>.nothing' is not found or not writable")
expect_error(function() oxy.Counter.LIMIT = 1 end, "property 'static_class<oxy.Counter>.LIMIT' is read-only")
assert(c.nothing == nil)

-- The native exception text is exact: no position, no formatting.
local ok, message = pcall(c.add, c, -2)
assert(not ok and message == "add: negative amount -2%", message)
