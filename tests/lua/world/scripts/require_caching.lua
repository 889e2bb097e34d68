-- require caches a module under its resolved path without ".lua", so every
-- form of one script's name shares one load.
local m, where = require("modules/counted")
assert(loads_counted == 1)
assert(package.loaded["/modules/counted"] == m)
assert(m.name == "modules/counted", "the chunk receives the name as asked")
assert(m.argc == 2 and m.data == "/modules/counted.lua", "and the file's path")
assert(where == "/modules/counted.lua", "which require gives second")

for _, same in ipairs({ "/modules/counted", "./modules/counted", "modules/../modules/counted", "modules//counted" }) do
    assert(require(same) == m, same)
end
assert(require_lua("/modules/counted") == m, "require_lua with the absolute name shares the key")
assert(loads_counted == 1)

-- A module that returns nothing is cached as true.
assert(require("modules/nothing") == true and nothing_ran)
assert(package.loaded["/modules/nothing"] == true)

-- Dots are part of the file name, not folder separators.
assert(require("modules/a.b") == "dotted")

-- Only the host's searcher, which serves preload entries as Lua's does...
assert(#package.searchers == 1)
package.preload["modules/ghost"] = function(name, data) return "preloaded " .. name .. " " .. data end
assert(require("modules/ghost") == "preloaded modules/ghost :preload:")

-- ...but a table stored straight into package.loaded is found, and so are
-- the standard libraries.
package.loaded.stored_by_binding = { marker = true }
assert(require("stored_by_binding").marker)
assert(require("string") == string)

-- From a coroutine, with the same cache.
local fromCoroutine = coroutine.wrap(function() return require("modules/counted") end)()
assert(fromCoroutine == m and loads_counted == 1)
