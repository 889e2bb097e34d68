-- Asks from inside /a/b/c.lua, so that relative names resolve against /a/b/.
local found = {
    up = oxy.Run.isScriptExist("../x"),
    here = oxy.Run.isScriptExist("c"),
    absolute = oxy.Run.isScriptExist("/a/x"),
    missing = oxy.Run.isScriptExist("nothing"),
}
local ok, message = pcall(oxy.Run.isScriptExist, "../../../x")
found.climbError = (not ok) and tostring(message)
return found
