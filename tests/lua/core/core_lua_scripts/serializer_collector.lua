-- Writing a value (oxy.utils.serialToStr, a thread's send, oxy.Run's data)
-- and reading a small JSON text leave the collector on its own pace: no call pays for a collector step
-- of its own, so that a world that keeps many objects does not pay for all
-- of them at every write. With a pause of ten times the heap, no cycle
-- starts within these writes, and a finaliser of garbage made before them
-- does not run.
collectgarbage("incremental", 1000, 100)
collectgarbage()
collectgarbage()
local ran = false
setmetatable({}, {__gc = function() ran = true end})
for i = 1, 5000 do oxy.utils.serialToStr(i) end
for i = 1, 300 do oxy.utils.serialToStr({i, "x", {y = i}}) end
for i = 1, 1000 do oxy.utils.fromJSON('{"a":[1,2,' .. i .. ']}') end
assert(not ran, "a cycle ran within the writes")
-- below a weak table the collector waits, and what is written is whole
local weak = setmetatable({}, {__mode = "v"})
weak[1] = {("long key "):rep(10)}
assert(#oxy.utils.serialToStr({weak}) > 90)
collectgarbage("generational")
