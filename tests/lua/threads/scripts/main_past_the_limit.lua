-- Asks for 1000 script threads of distinct scripts (idle_1 … idle_1000, in
-- the folder the test gives the threads): the first 32 start, each later
-- one is refused with an error that names the limit, and the world goes on.
local refusals = {}
jobs = {}
for i = 1, 1000 do
    local ok, result = pcall(oxy.os.Thread, "idle_" .. i)
    if ok then jobs[#jobs + 1] = result else refusals[#refusals + 1] = result end
end
assert(#jobs == 32, #jobs .. " started")
assert(#refusals == 968, #refusals .. " refused")
for n, message in ipairs(refusals) do
    local said = "script thread /idle_" .. (32 + n) .. ".lua refused: 32 script threads already run (the limit is 32)"
    assert(message:find(said, 1, true), message)
end
-- The limit is on starts: a script that runs is found by its name.
local again = oxy.os.Thread("idle_1")
assert(again:send("still there"):busy(), "the running job takes queries")
