-- Answers every query with its argument, REAL_MODE when asked for it.
local me = oxy.os.thisThread()
while true do
    local q = me:receive()
    if q then
        local ok, message = pcall(q.setResult, q, print)
        assert(not ok and message:find("unsupported data types", 1, true) and q:busy())
        local argument = q:getArgument()
        if argument == "REAL_MODE?" then q:setResult(REAL_MODE) else q:setResult(argument) end
    else
        oxy.sleep(1)
    end
end
