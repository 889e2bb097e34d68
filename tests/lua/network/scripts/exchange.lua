-- A server and a client of one world: values of every kind go both ways,
-- queries are answered, and the events come in order.
local port = free_port()
local server = oxy.network.Server("exchange", port)
local events = {}
local sessions = {}
server:addOnConnect(function(session) events[#events + 1] = "server connect"; sessions[#sessions + 1] = session end)
server:addOnRx(function(q)
    assert(q:isQuery() and not q:busy() and not q:error())
    assert(q:getSession() ~= nil)
    q:sendResult({got = q:result(), twice = true})
end)
assert(server:started(), "listening once made")

local client = oxy.network.Client("exchange", "127.0.0.1:" .. port)
client:addOnConnect(function(session) events[#events + 1] = "client connect" end)
local received = {}
client:addOnRx(function(q) received[#received + 1] = q end)
frames_until(function() return client:connected() and #sessions == 1 end)

local values = {42, -7.5, "text", true, false, {1, 2, {deep = "yes"}}, {[10] = "sparse", name = "n"}}
local queries = {}
for i, value in ipairs(values) do queries[i] = client:sendQuery(value) end
frames_until(function()
    for _, q in ipairs(queries) do if q:busy() then return false end end
    return true
end)
for i, q in ipairs(queries) do
    assert(not q:error(), "query " .. i)
    local answer = q:result()
    assert(answer.twice)
    if type(values[i]) == "table" then
        assert(type(answer.got) == "table")
    else
        assert(answer.got == values[i], "value " .. i)
    end
end
assert(queries[6]:result().got[3].deep == "yes")
assert(queries[7]:result().got[10] == "sparse" and queries[7]:result().got.name == "n")

-- The results also reach the client's handlers, as results.
frames_until(function() return #received == #values end)
assert(not received[1]:isQuery())
expect_error(function() received[1]:sendResult("no") end, "Packet is not query")

-- The server's session asks the client, which answers.
client:addOnRx(function(q) if q:isQuery() then q:sendResult(q:result() * 2) end end)
local asked = sessions[1]:sendQuery(21)
frames_until(function() return not asked:busy() end)
assert(asked:result() == 42)

-- A nil travels as nil; an empty payload cannot be sent from Lua, but a
-- result that encodes nil gives one nil.
local q = client:sendQuery(nil)
frames_until(function() return not q:busy() end)
assert(q:result().got == nil)
assert(events[1] == "server connect" or events[1] == "client connect")
assert(#events == 2)
