-- The SAS pass-through: bytes with their wake-up bits both ways, a quiet
-- line before reading, the receive queue capped, and a bounded wait for
-- room in the transmit queue.
local x = oxy.x_board
board_test.simulate()
x.init()
assert(board_test.waitReady())
board_test.setSasCredit(16)

-- Writing: the wake flag only where the wake table holds true.
assert(x.sas_write("\1\128", {true, false}) == true)
assert(x.sas_write("\128", {true}) == true)
assert(x.sas_write("\128", {1}) == true)
assert(x.sas_write("\5", "not a table") == true)
assert(x.sas_write("") == true)
assert(board_test.turns(10))
local sent, wake = board_test.sasFromHost()
assert(sent == "\1\128\128\128\5", #sent)
assert(wake[1] == true and wake[2] == nil and wake[3] == true and wake[4] == nil and wake[5] == nil)

-- Reading: nothing while the line is busy, then the bytes and the wake table.
assert(select("#", x.sas_read()) == 0)
assert(board_test.holdOnSas("\1\2\3", {true, false, true}))
assert(select("#", x.sas_read()) == 0, "bytes that just arrived wait for a quiet line")
board_test.resume()
assert(board_test.turns(8))
local bytes, marks = x.sas_read()
assert(bytes == "\1\2\3" and marks[1] == true and marks[2] == nil and marks[3] == true)
assert(select("#", x.sas_read()) == 0, "read once")
board_test.deliverSas("\9\8")
assert(board_test.turns(20))
local plain, none = x.sas_read()
assert(plain == "\9\8" and none == nil, "no wake bit, no table")

-- 1,200 items unread: the board thread keeps the newest 1,000.
local many = {}
for i = 1, 1200 do many[i] = string.char(i % 256) end
many = table.concat(many)
board_test.deliverSas(many)
assert(board_test.turns(200))
local kept = x.sas_read()
assert(#kept == 1000 and kept == many:sub(201), #kept)

-- sas_clear empties both queues.
board_test.deliverSas("\7")
board_test.setSasCredit(0)
assert(board_test.turns(5), "the board's last credit reached the host")
assert(x.sas_write("\6") == true)
assert(board_test.turns(20))
assert(select("#", x.sas_clear()) == 0)
board_test.setSasCredit(16)
assert(board_test.turns(20))
assert(select("#", x.sas_read()) == 0)
assert(board_test.sasFromHost() == sent, "the cleared byte never went out")

-- A board that takes nothing: the queue fills, and the next write gives up.
board_test.setSasCredit(0)
assert(board_test.turns(5))
assert(x.sas_write(string.rep("\0", 512)) == true)
assert(x.sas_write("\1") == false)
x.sas_clear()
