-- Before oxy.x_board.init there is no board object: the status says so, the
-- other functions answer nothing, and the password functions answer with a
-- fixed query that changed nothing.
local x = oxy.x_board
local status = x.getStatus()
assert(status.error == "initialization not called" and status.progress == 0)
assert(status.info == nil and status.ready == nil)
for _, name in ipairs({"isConnected", "getSerialNumber", "getName", "isLoading", "sas_read", "sas_clear",
                       "vlt_reg_query", "vlt_reg_result"}) do
    assert(select("#", x[name]()) == 0, name)
end
assert(select("#", x.sas_write("\1\2")) == 0)

local events = board_test.events()
local check = x.checkPassword(1, "1234")
assert(check.busy == false and check.result == false)
-- No board, no change: the answer is false and no event is logged.
local change = x.changePassword(2, "1234", "5678")
assert(change.busy == false and change.result == false)
assert(board_test.events() == events, "nothing logged")
assert(getmetatable(check) == getmetatable(change))

-- The slot is an integer and the passwords are texts, board or not.
expect_error(function() x.checkPassword(1.5, "1") end, "number has no integer representation")
expect_error(function() x.checkPassword(1, {}) end, "string expected")
expect_error(function() x.changePassword(1, "1") end, "string expected")
-- A password text that is no number is refused before there is a board too.
for _, call in ipairs({function() return x.checkPassword(1, "abc") end,
                       function() return x.changePassword(2, "1234", "x") end}) do
    local ok, message = pcall(call)
    assert(not ok and message:find("is not a decimal number", 1, true), tostring(message))
end
-- The debug query's properties are read-only.
expect_error(function() check.result = true end, "read-only")
