-- Takes one query and does what its argument says: answers it and returns,
-- or returns or raises without answering it.
local me = oxy.os.thisThread()
local query
repeat
    query = me:receive()
    if not query then oxy.sleep(1) end
until query
local does = query:getArgument()
if does == "answer" then
    query:setResult("answered")
elseif does == "raise" then
    error("raising while holding a query")
end
