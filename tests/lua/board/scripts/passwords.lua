-- Password checks and changes as queries: busy until the board answered,
-- then the answer's first byte; the texts are read as decimal numbers.
local x = oxy.x_board
board_test.simulate()
board_test.setPassword(0, 1234)
board_test.setPassword(1, 12)
x.init()
assert(board_test.waitReady())

local function finished(query)
    for _ = 1, 1000 do
        if not query.busy then return query end
        board_test.turns(1)
    end
    error("the query never finished")
end

-- While the thread is held the query waits in the queue.
local before = board_test.events()
assert(board_test.hold())
local q = x.checkPassword(1, "1234")
assert(getmetatable(q) ~= getmetatable(x.checkPassword))
assert(q.busy == true and q.result == nil)
board_test.resume()
assert(finished(q).result == true)
local count, kind = board_test.events()
assert(count == before + 1 and kind == 20, "an accepted check of slot 1 logs event 20")

assert(finished(x.checkPassword(1, "4321")).result == false)
-- Two digits and then letters: the number of the two digits.
assert(finished(x.checkPassword(2, "12ab")).result == true)
assert(finished(x.checkPassword(2, " +12")).result == true)
-- The empty text is 0.
assert(finished(x.checkPassword(3, "")).result == true)
-- A text that is no number is its argument's error with its reason, at the
-- caller's place, as before init.
local refused = {
    {function() x.checkPassword(1, "abc") end, "#2 to 'checkPassword' (password 'abc' is not a decimal number)"},
    {function() x.checkPassword(1, "99999999999999999999999") end,
     "#2 to 'checkPassword' (password '99999999999999999999999' is beyond 64 bits)"},
    {function() x.changePassword(1, "1234", "x") end, "#3 to 'changePassword' (password 'x' is not a decimal number)"},
    {function() x.changePassword(1, "-", "1") end, "#2 to 'changePassword' (password '-' is not a decimal number)"},
}
for _, case in ipairs(refused) do
    local ok, message = pcall(case[1])
    local line = debug.getinfo(case[1], "S").linedefined
    local expected = '[string "/passwords.lua"]:' .. line .. ": bad argument " .. case[2]
    assert(not ok and message == expected, tostring(message))
end
-- Numbers are taken as their text; the number is taken modulo 2^32.
board_test.setPassword(2, 5)
assert(finished(x.checkPassword(3, 4294967301)).result == true)

before = board_test.events()
local change = finished(x.changePassword(1, "1234", "777"))
assert(change.result == true)
assert(board_test.password(0) == 777)
count, kind = board_test.events()
assert(count == before + 1 and kind == 17, "an accepted change of slot 1 logs event 17")
assert(finished(x.changePassword(2, "999", "1")).result == false)
assert(board_test.password(1) == 12)

-- A query the script keeps past the board's release is still readable,
-- whether or not the board answered it before it stopped.
assert(board_test.hold())
local kept = x.checkPassword(1, "777")
board_test.release()
assert(type(kept.busy) == "boolean")
assert(kept.result == nil or kept.result == true)
