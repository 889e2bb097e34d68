local x = 1
local y = 2
error("at three")
