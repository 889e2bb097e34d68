-- Why a query failed, as a terminal of a floor meets it. A query sent while
-- there is no link fails at once as "not connected" and is never written:
-- it does not reach the server later, when the link comes up. One that was
-- on its way fails "link closed" when the link ends first, or "timed out"
-- when no answer comes in time, also behind a write the peer does not take;
-- the server may have taken either. An answer that comes after its query
-- timed out still reaches the client's addOnRx. The cases run in order,
-- one link's life; each says what its query must end with.
local port = free_port()
local taken = {}  -- what the servers received, in order
local held = {}   -- queries the holding server answers later
local server, session  -- the server and its side of the link
local function serve(hold)
    server = oxy.network.Server("controller", port)
    server:addOnConnect(function(s) session = s end)
    server:addOnRx(function(q)
        taken[#taken + 1] = q:result()
        if hold then held[#held + 1] = q else q:sendResult("took " .. q:result()) end
    end)
    frames_until(function() return server:started() end)
end

local client = oxy.network.Client("terminal", "127.0.0.1:" .. port)
local connects, disconnects, answers = 0, 0, {}
client:addOnConnect(function() connects = connects + 1 end)
client:addOnDisconnect(function() disconnects = disconnects + 1 end)
client:addOnRx(function(q) answers[#answers + 1] = q:result() end)
local stalled

local cases = {
    {"sent before the first connect", "not connected", function()
        return {client:sendQuery("early")}
    end},
    {"with nothing listening", "not connected", function()
        frames_for(400)  -- connects refused, a few back-offs
        assert(connects == 0)
        return {client:sendQuery("nobody")}
    end},
    {"taken, not answered in time", "timed out", function()
        serve(true)
        frames_until(function() return client:connected() end)
        local q = client:sendQuery("late")
        frames_until(function() return #taken == 1 end)
        -- Written first on the new link: nothing sent before it was held.
        assert(taken[1] == "late", tostring(taken[1]))
        return {q}
    end, function(q)
        -- Answered after the handler returned and after the time-out: the
        -- answer reaches addOnRx, the query stays failed.
        held[1]:sendResult("late answer")
        frames_until(function() return answers[1] == "late answer" end)
        assert(q:error() and select("#", q:result()) == 0)
    end},
    {"taken, then the server went", "link closed", function()
        set_query_timeout(60000)
        local q = client:sendQuery("cut off")
        frames_until(function() return #taken == 2 end)
        server, held = nil, {}
        collectgarbage()
        release_servers()
        frames_until(function() return disconnects == 1 end)
        return {q}
    end},
    {"while reconnecting", "not connected", function()
        assert(not client:connected())
        return {client:sendQuery("meanwhile")}
    end},
    {"after the server's restart", nil, function()
        session = nil
        serve(false)
        frames_until(function() return connects == 2 and client:connected() and session end)
        return {client:sendQuery("again")}
    end, function(q)
        assert(q:result() == "took again")
        assert(#taken == 3 and taken[3] == "again", "what failed meanwhile never arrived")
    end},
    {"a server's session whose client went", "not connected", function()
        local gone = false
        server:addOnDisconnect(function() gone = true end)
        oxy.network.Client("terminal", "127.0.0.1:" .. free_port())
        frames_until(function() return gone end)
        return {session:sendQuery("anyone?")}
    end},
    {"held behind a write that does not finish", "timed out", function()
        set_query_timeout(300)
        stalled = oxy.network.Client("stalled", "127.0.0.1:" .. stalled_peer())
        frames_until(function() return stalled:connected() end)
        local queries, payload = {}, string.rep("q", 8000)
        for i = 1, 1000 do queries[i] = stalled:sendQuery(payload) end
        return queries
    end, function()
        assert(stalled:connected(), "the link itself stays up")
    end},
}

for _, case in ipairs(cases) do
    local name, want, send, after = case[1], case[2], case[3], case[4]
    local queries = send()
    for i, q in ipairs(queries) do
        if want == "not connected" then assert(not q:busy(), name .. ": failed at once") end
        frames_until(function() return not q:busy() end)
        local failed, why = q:error()
        assert(failed == (want ~= nil) and why == want,
               name .. ", query " .. i .. ": " .. tostring(failed) .. ", " .. tostring(why))
    end
    if after then after(queries[1]) end
end
