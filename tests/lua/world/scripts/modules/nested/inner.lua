-- Relative names resolve against this file's folder, not the caller's.
local inner = {
    leaf = require("leaf"),
    top = require("../leaf"),
}
-- A function of this module that requires resolves against this folder
-- whoever calls it: the nearest Lua script on the call stack is this one.
function inner.requireHere(name)
    return require(name)
end
return inner
