-- Runs each chunk sent to it as the debug hook rows run theirs (loaded as
-- "row", called from Lua) and answers with the chunk's text.
local me = oxy.os.thisThread()
while true do
    local query = me:receive()
    if query then
        local row = assert(load(query:getArgument(), "=row"))
        query:setResult(tostring(row()))
    else
        oxy.sleep(1)
    end
end
