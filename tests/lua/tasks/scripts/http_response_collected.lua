-- getResponse makes its string where a collection may run, and a finaliser
-- that this collection calls reads the same request again: both calls give
-- the whole response, and the frame goes on.
local size = 256 * 1024
local r = oxy.HttpRequestTask():setUrl(http_url("/bytes/" .. size))
r:run()
frames_until(function() return not r:busy() end)
assert(r:getStatus() == oxy.AsyncTask.status_completed)

local readInFinaliser = {}
local function leaveGarbage()
    setmetatable({}, {__gc = function() readInFinaliser[#readInFinaliser + 1] = #r:getResponse() end})
end

-- Each round starts the request again, so that the next read makes a new
-- string (a quarter of a MiB: a collection comes with it) while the
-- finaliser's table waits for it.
for round = 1, 4 do
    if round > 1 then
        r:run()
        frames_until(function() return not r:busy() end)
    end
    leaveGarbage()
    assert(#r:getResponse() == size, "round " .. round)
end
collectgarbage()
assert(#readInFinaliser >= 4, #readInFinaliser)
for _, n in ipairs(readInFinaliser) do assert(n == size) end
