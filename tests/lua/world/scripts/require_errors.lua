-- The errors of require, with their exact texts.
local function errorOf(...)
    local ok, message = pcall(require, ...)
    assert(not ok, "require succeeded")
    return message
end

-- A missing module: Lua's message, with the places looked in.
assert(errorOf("modules/missing") ==
    "module 'modules/missing' not found:\n\tno field package.preload['modules/missing']\n\tno file '/modules/missing.lua'\n\tno file '/modules/missing/init.lua'")
assert(errorOf("/elsewhere/missing") ==
    "module '/elsewhere/missing' not found:\n\tno field package.preload['/elsewhere/missing']\n\tno file '/elsewhere/missing.lua'\n\tno file '/elsewhere/missing/init.lua'")

-- A module that does not compile: Lua's message for a broken module.
local broken = errorOf("modules/broken")
local expected = "error loading module '/modules/broken' from file '/modules/broken.lua':\n\t[string \"/modules/broken.lua\"]:"
assert(broken:sub(1, #expected) == expected, broken)

-- An empty script counts as not found.
assert(errorOf("modules/empty") == "module '/modules/empty' not found:")

-- An error inside the module's chunk goes on as it is; nothing is cached,
-- so the next require runs the chunk again.
assert(errorOf("modules/failing") == "[string \"/modules/failing.lua\"]:2: module failed")
assert(package.loaded["/modules/failing"] == nil)
errorOf("modules/failing")
assert(failing_runs == 2)

-- Cycles end with the chain of files instead of overflowing the stack.
assert(errorOf("modules/self_cycle") == "require cycle: /modules/self_cycle.lua -> /modules/self_cycle.lua")
assert(errorOf("modules/cycle_a") ==
    "require cycle: /modules/cycle_a.lua -> /modules/cycle_b.lua -> /modules/cycle_a.lua")
assert(package.loaded["/modules/cycle_a"] == nil and package.loaded["/modules/cycle_b"] == nil)
-- The failed load leaves no file marked as loading: entered from the other
-- end, the chain starts there.
assert(errorOf("modules/cycle_b") ==
    "require cycle: /modules/cycle_b.lua -> /modules/cycle_a.lua -> /modules/cycle_b.lua")

-- The name must be a string (a number is taken as its text).
expect_error(function() require() end, "string expected")
expect_error(function() require({}) end, "string expected")
assert(errorOf(42) == "module '42' not found:\n\tno field package.preload['42']\n\tno file '/42.lua'\n\tno file '/42/init.lua'")
