-- Run values: made from a name (a number is taken as its text), callable any
-- number of times, each call returning the value itself.
local run = oxy.Run("config")
assert(type(run) == "userdata")
assert(run() == run)
assert(run({1, 2, f = function() end}) == run)
assert(oxy.Run(42) ~= nil)
expect_error(function() oxy.Run() end, "bad argument #2")
expect_error(function() oxy.Run({}) end, "bad argument #2")
-- No warning pending: one result, false.
local first, second = oxy.Run.getWarningInfo()
assert(first == false and second == nil)
-- No bundle: no server-side main script.
assert(select("#", oxy.Run.getMainScriptSrvName()) == 0)
