-- Runs first whenever the demo's game world is built.
local scene = require("/demo/scene")

-- A dark blue background that shows even before the scene is built.
oxy.setClearColor(0x1E2A44FF)

-- Kept across restarts of the world: how many worlds this process has run.
oxy.memory.worlds = (oxy.memory.worlds or 0) + 1

demo = { scene = scene }
