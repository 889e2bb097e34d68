-- A script thread's world of the sweep: it sweeps every name of its world
-- when the main world asks, and answers when it is done.
local me = oxy.os.thisThread()
local asked = me:receive()
while not asked do
    oxy.sleep(5)
    asked = me:receive()
end
local only = asked:getArgument()
local sweep = dofile("sweep/sweep.lua")
local sweeper = sweep.new {log = "sweep/thread.log", walk = "sweep/walk_names.lua",
                           lists = dofile("sweep/lists.lua"), objects = sweep.ordinaryObjects(),
                           take = function(name) return name:sub(1, #only) == only end}
while sweeper.step() do
end
sweeper.finish()
asked:setResult("done")
while true do
    oxy.sleep(20)
end
