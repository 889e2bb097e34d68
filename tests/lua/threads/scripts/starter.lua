-- Asks for the script thread its first query names and answers with how
-- that went: "started", or the error of the call.
local me = oxy.os.thisThread()
local q
require("wait")(function() q = me:receive() return q end, "a name")
local ok, message = pcall(function()
    local job = oxy.os.Thread(q:getArgument())
end)
q:setResult(ok and "started" or message)
