-- A board that loads its image: connected, named, serial number known,
-- ready; a second init keeps it.
local x = oxy.x_board
board_test.simulate()
assert(select("#", x.init()) == 0)
assert(board_test.waitReady())
local status = x.getStatus()
assert(status.info == "loading" and status.ready == true and status.progress == 1, tostring(status.progress))
assert(status.error == nil)
assert(x.isConnected() == true)
assert(x.getSerialNumber() == 0x1234 and math.type(x.getSerialNumber()) == "integer")
assert(x.getName():sub(1, 19) == "ZEP game board v.2.", x.getName())
local loading, progress = x.isLoading()
assert(loading == false and progress == 1)
assert(x.vlt_reg_query() == true)
assert(select("#", x.vlt_reg_result()) == 0)
x.init()
assert(x.getSerialNumber() == 0x1234 and x.getStatus().ready)
-- A status table is new at every call.
assert(x.getStatus() ~= x.getStatus())
