-- The error is reported before anything else, with the stored message when
-- there is one and the code alone when not.
local x = oxy.x_board

-- No board on the bus: the identification's text with its code 17; the
-- board then answers identification but nothing else (code 2), and the
-- message stays that of the last exception.
board_test.simulate()
board_test.setAttached(false)
x.init()
assert(board_test.waitError(17))
assert(x.getStatus().error == "Game board not found.(17)", x.getStatus().error)
assert(x.getStatus().progress == 0 and x.getStatus().info == nil)
assert(select("#", x.vlt_reg_query()) == 0)
board_test.setSilent(true)
board_test.setAttached(true)
assert(board_test.waitError(2))
assert(x.getStatus().error == "Game board not found.(2)", x.getStatus().error)
board_test.release()

-- A heartbeat echoed without the increment, no exception text ever stored.
board_test.simulate()
board_test.setEchoSameSequence(true)
x.init()
assert(board_test.waitError(3))
local status = x.getStatus()
assert(status.error == "code=3" and status.progress == 0, status.error)
assert(x.isConnected() ~= nil)
board_test.release()

-- A reply with a bad CRC.
board_test.simulate()
board_test.setCorruptCrc(true)
x.init()
assert(board_test.waitError(2))
assert(x.getStatus().error == "code=2", x.getStatus().error)
board_test.release()

-- After the release the board object is gone again.
assert(x.getStatus().error == "initialization not called")
assert(select("#", x.isConnected()) == 0)
