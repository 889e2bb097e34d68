-- The terminal link on the services page: a server on a loopback port and a
-- client to it in this same process. Once a second the client sends a query
-- that the server answers with what it got; the page shows whether the link
-- is up, the last round trip's time and how many round trips were made.
-- The port is the parameter demo_network_port (47811 when not set).
local status = {}

local function now()
    if oxy.time and oxy.time.tick_count then
        return oxy.time.tick_count()
    end
    return oxy.getTimeMS()
end

function status.show(line)
    local network = oxy.network
    if not (network and network.Server and network.Client) then
        line("network: not in this build")
        return
    end
    local given = oxy.getParameter("demo_network_port")
    local port = given and math.tointeger(tonumber(given)) or 47811
    local state = line("network: starting on 127.0.0.1:" .. port)
    local trips = line("round trips: none yet")

    local server = network.Server("demo", port)
    server:addOnRx(function(query)
        query:sendResult(query:result())
    end)
    local client = network.Client("demo", "127.0.0.1:" .. port)

    local count, failed, pending, sentAt, last = 0, 0, nil, 0, nil
    oxy.getAppEvents():addOnUpdate(function()
        local t = now()
        if pending and not pending:busy() then
            if pending:error() then
                failed = failed + 1
            else
                count = count + 1
                last = t - sentAt
                if count == 1 then
                    oxy.log("demo: network round trip " .. last .. " ms")
                end
            end
            pending = nil
        end
        if not pending and client:connected() and t - sentAt >= 1000 then
            sentAt = t
            pending = client:sendQuery({n = count + 1})
        end
        local up = client:connected() and "up" or (server:started() and "connecting" or "waiting for the port")
        state:setText("network: 127.0.0.1:" .. port .. " " .. up)
        if last then
            trips:setText(string.format("round trip %d ms, %d made, %d failed", last, count, failed))
        end
    end)
end

return status
