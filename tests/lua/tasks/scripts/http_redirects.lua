-- Redirects are followed: a chain that ends in 200 completes with the last
-- answer's body; one that ends elsewhere fails with that answer's body.
local function fetch(url)
    local r = oxy.HttpRequestTask():setUrl(url)
    r:run()
    frames_until(function() return not r:busy() end)
    return r:getStatus(), r:getResponse()
end

local function pattern(n)
    local bytes = {}
    for i = 0, n - 1 do bytes[#bytes + 1] = string.char(i % 251) end
    return table.concat(bytes)
end

local status, body = fetch(http_url("/redirect/3"))
assert(status == oxy.AsyncTask.status_completed and body == pattern(16))

status, body = fetch(http_url("/redirect-to?" .. http_url("/status/404")))
assert(status == oxy.AsyncTask.status_failed and body == "status 404", body)

status, body = fetch(http_url("/redirect/20"))
assert(status == oxy.AsyncTask.status_failed, "a chain without end is given up")
