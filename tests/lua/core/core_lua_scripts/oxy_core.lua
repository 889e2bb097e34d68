-- The oxy functions that every world has, whatever its thread.
local build, info = oxy.getVersion()
assert(build == 138)
assert(info.system == 3 and info.systemName == "linux-x64")
assert(math.type(info.systemType) == "integer")
assert(info.bits == 64)
assert(info.deviceName == nil)  -- the engine reports no device name here

assert(math.type(oxy.getTimeMS()) == "integer")
assert(oxy.getFPS() == 0)       -- no frame measured in this world
assert(type(oxy.getDataUrl()) == "string")

-- No value and negative values only give up the processor once.
oxy.sleep()
oxy.sleep(nil)
oxy.sleep(-5)
oxy.sleep(0)
oxy.sleep(2)
expect_error(function() oxy.sleep(1.5) end, "number has no integer representation")
expect_error(function() oxy.sleep("soon") end, "bad argument #1")

-- oxy.log takes any values; nothing to observe here but that it runs.
oxy.log("a", 1, nil, "b")
oxy.log()

-- Every world gets the whole module layout.
assert(type(oxy.clipboard) == "table")
assert(type(oxy.sdl) == "table" and type(oxy.sdl.gl) == "table")
assert(type(oxy.utils) == "table")
assert(type(oxy.sdl.getCPUCount()) == "number" and oxy.sdl.getCPUCount() >= 1)
assert(oxy.sdl.getPlatform() == "Linux")
assert(oxy.sdl.getSystemRAM() > 0)

