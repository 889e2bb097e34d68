-- Progress handlers run on the main thread while the body arrives; what
-- getResponse returns then is a whole prefix of the body, and every progress
-- event comes before the end.
local PROGRESS = 0x5054410A
local size = 4000000

local r = oxy.HttpRequestTask():setUrl(http_url("/file/" .. size))
local seen, lengths, done = {}, {}, false
r:addOnProgress(function(data, event)
    assert(not done, "progress after the end")
    assert(data == "progress" and event:getType() == PROGRESS)
    local body = r:getResponse()
    lengths[#lengths + 1] = #body
    -- Byte i of the body is i % 251: spot checks of the prefix.
    for _, i in ipairs({0, #body // 2, #body - 1}) do
        if i >= 0 and i < #body then assert(body:byte(i + 1) == i % 251, i) end
    end
end, "progress")
r:addOnComplete(function() done = true end)
r:run()
frames_until(function() return done end)

assert(#lengths >= 1, "at least one progress event")
for i = 2, #lengths do assert(lengths[i] >= lengths[i - 1], "never shrinks") end
assert(#r:getResponse() == size)
