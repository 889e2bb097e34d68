-- Flat-memory LOCK and the shared structures' store lock, nested as their
-- documented order allows, by the main world and three script threads at
-- once: every round ends (no two threads wait for each other) and every
-- count adds up.
local wait_for = require("wait")
local step = require("lock_order_step")
local s, m = require("lock_order_layout")()
m.n = 0
local board = oxy.share.get("lock_order")
board.inside, board.alone = 0, 0
board.items = oxy.share.Queue()
local names = {"lock_orderer_a", "lock_orderer_b", "lock_orderer_c"}
local rounds = 200
local queries = {}
for i, name in ipairs(names) do queries[i] = oxy.os.Thread(name):send({name = name, rounds = rounds}) end
local mine = 0
wait_for(function()
    if mine < rounds then
        mine = mine + 1
        step(s, m, board, "main", mine)
    end
    for _, q in ipairs(queries) do if q:busy() then return false end end
    return mine == rounds
end, "every lock orderer done")
local total = (#names + 1) * rounds
assert(m.n == total, m.n)
assert(board.inside == total and board.alone == total, board.inside .. " " .. board.alone)
assert(#board.items == total, #board.items)
