-- Names resolve against the calling script; values cross as serialised
-- copies, strictly.
local wait_for = require("/wait")
local paths = oxy.share.get("paths")
oxy.os.Thread("worker")
oxy.os.Thread("/tools/w")
wait_for(function() return paths["/game/worker.lua"] and paths["/tools/w.lua"] end, "both scripts ran")
expect_error(function() oxy.os.Thread("../../x") end, "bad path")

local echo = oxy.os.Thread("echo")
local function answer(value)
    local q = echo:send(value)
    wait_for(function() return not q:busy() end, "an answer")
    return q
end
local q = answer(nil)
assert(select("#", q:getResult()) == 1 and q:getResult() == nil, "a nil result is a result")
local copy = answer({list = {1, 2, 3}, text = "x", nested = {deep = true}}):getResult()
assert(#copy.list == 3 and copy.text == "x" and copy.nested.deep == true)
assert(answer("REAL_MODE?"):getResult() == true)
for _, bad in ipairs({print, {f = print}, coroutine.create(print)}) do
    expect_error(function() echo:send(bad) end, "serialize: structure contains unsupported data types")
end
expect_error(function() echo:send() end, "serialize: structure contains unsupported data types")
expect_error(function() oxy.os.ThreadClass() end, "")
assert(select("#", oxy.os.Thread("/tools/w"):receive()) == 0, "an empty queue gives nothing at once")
