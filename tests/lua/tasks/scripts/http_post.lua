-- A body makes a plain-text POST of exactly its bytes (zero bytes included);
-- an empty one makes a GET again; a body replaced while its transfer runs
-- is sent at the next run.
local function run(r)
    r:run()
    frames_until(function() return not r:busy() end)
    assert(r:getStatus() == oxy.AsyncTask.status_completed, r:getResponse())
    return r:getResponse()
end

local r = oxy.HttpRequestTask():setUrl(http_url("/echo"))
assert(r:setPostData("a\0b\0\255c") == r)
local echo = run(r)
assert(echo:find('"method": "POST"', 1, true), echo)
assert(echo:find('"content-type": "text/plain"', 1, true), echo)
assert(echo:find('"content-length": "6"', 1, true), echo)
assert(echo:find('"body": "a\\u0000b\\u0000\\u00ffc"', 1, true), echo)

r:setPostData("")
echo = run(r)
assert(echo:find('"method": "GET"', 1, true), echo)
assert(not echo:find("content-type", 1, true), echo)

-- Replaced right after the start: the running transfer keeps its body.
r:setPostData(string.rep("x", 1000000))
r:run()
r:setPostData("second")
frames_until(function() return not r:busy() end)
echo = r:getResponse()
assert(echo:find('"content-length": "1000000"', 1, true), echo:sub(1, 300))
assert(echo:find('"body": "' .. string.rep("x", 1000000) .. '"', 1, true), echo:sub(1, 300))
echo = run(r)
assert(echo:find('"body": "second"', 1, true), echo)

expect_error(function() r:setPostData() end, "string expected")
expect_error(function() r:setPostData({}) end, "string expected")
expect_error(function() r:setUrl() end, "string expected")
assert(r:setPostData(12) == r, "a number is taken in its string form")
assert(run(r):find('"body": "12"', 1, true))
