-- Helper of utils_expand_file.lua: expandFile called from a script in another folder.
local M = {}
function M.expand(path, level)
    return oxy.utils.expandFile(path, level)
end
return M
