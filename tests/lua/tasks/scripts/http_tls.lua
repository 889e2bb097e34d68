-- HTTPS against a server certified by the authority the worker trusts.
local r = oxy.HttpRequestTask():setUrl(https_url("/bytes/600"))
r:run()
frames_until(function() return not r:busy() end)
assert(r:getStatus() == oxy.AsyncTask.status_completed, r:getResponse())
local body = r:getResponse()
assert(#body == 600 and body:byte(1) == 0 and body:byte(252) == 0 and body:byte(600) == 599 % 251)

local post = oxy.HttpRequestTask():setUrl(https_url("/echo")):setPostData("over\0tls")
post:run()
frames_until(function() return not post:busy() end)
assert(post:getResponse():find('"body": "over\\u0000tls"', 1, true), post:getResponse())

local missing = oxy.HttpRequestTask():setUrl(https_url("/status/404"))
missing:run()
frames_until(function() return not missing:busy() end)
assert(missing:getStatus() == oxy.AsyncTask.status_failed and missing:getResponse() == "status 404")
