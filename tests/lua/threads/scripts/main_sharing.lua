-- Four script threads, each with its own world, count under the store lock
-- into one named map and push into one queue that the main world made.
local wait_for = require("wait")
local board = oxy.share.get("sharing")
board.count = 0
board.items = oxy.share.Queue()
local names = {"sharer_a", "sharer_b", "sharer_c", "sharer_d"}
local rounds = 250
local queries = {}
for i, name in ipairs(names) do queries[i] = oxy.os.Thread(name):send({name = name, rounds = rounds}) end
wait_for(function()
    for _, q in ipairs(queries) do if q:busy() then return false end end
    return true
end, "every sharer done")
for i, q in ipairs(queries) do
    local result = q:getResult()
    assert(result.name == names[i] and result.done == rounds)
    local mine = board[names[i]]
    assert(#mine == rounds and mine:get(rounds) == rounds, "a vector made in a thread world, read here")
end
assert(board.count == #names * rounds, board.count)
assert(#board.items == #names * rounds, #board.items)
-- Each sharer's pushes keep their order in the shared queue.
local last = {}
for _, item in pairs(board.items) do
    local name, i = item:match("^(.-):(%d+)$")
    i = tonumber(i)
    assert(i == (last[name] or 0) + 1, item)
    last[name] = i
end
