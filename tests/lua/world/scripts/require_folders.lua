-- Relative module names resolve against the folder of the script that asks.
local inner = require("modules/nested/inner")
assert(inner.leaf.where == "nested leaf")
assert(inner.top.where == "top leaf")
assert(package.loaded["/modules/nested/leaf"] == inner.leaf)
assert(package.loaded["/modules/leaf"] == inner.top)

-- "../" from a deeper folder, and the absolute name, meet the same module.
local deepest = require("modules/nested/deeper/deepest")
assert(deepest.up == inner.leaf and deepest.same == inner.leaf)

-- A module's function resolves against the module's folder when called
-- from here.
assert(inner.requireHere("leaf") == inner.leaf)
assert(require("modules/leaf") == inner.top)

-- Climbing above the root is refused, from the root and from a module.
local ok, message = pcall(require, "../outside")
assert(not ok and message == "bad path", message)
ok, message = pcall(require, "modules/climb")
assert(not ok and message == "bad path", message)
