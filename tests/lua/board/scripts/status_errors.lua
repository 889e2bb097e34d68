-- The error is reported before anything else, with the stored message when
-- there is one and the code alone when not. After the first load an error
-- stays until the board object is made anew, so the script can read it.
local x = oxy.x_board

local function loaded()
    board_test.simulate()
    x.init()
    assert(board_test.waitReady())
end

-- No board on the bus at first: identification fails with its text (code
-- 17) and is tried again until the board is there and loads. A code of 0
-- shows no error, although the text is kept.
board_test.simulate()
board_test.setAttached(false)
x.init()
assert(board_test.waitError(17))
-- Between two tries the board has no error and no serial number yet. That
-- moment is short (the next try fails at once), so the board thread is held
-- in its next opening of the board while the script looks.
assert(board_test.holdOpen())
local waiting = x.getStatus()
assert(waiting.info == "waiting for connection" and waiting.progress == 0 and waiting.error == nil
       and waiting.ready == nil, tostring(waiting.info or waiting.error))
board_test.releaseOpen()
board_test.setAttached(true)
assert(board_test.waitReady())
local status = x.getStatus()
assert(status.error == nil and status.info == "loading" and status.ready == true)
-- Then the board falls silent (code 2): the kept text with the new code.
board_test.setSilent(true)
assert(board_test.waitError(2))
status = x.getStatus()
assert(status.error == "Game board not found.(2)", status.error)
assert(status.progress == 0 and status.info == nil and status.ready == nil)
assert(select("#", x.vlt_reg_query()) == 0)
assert(select("#", x.sas_write("\1")) == 0, "a board in error is not ready")
board_test.release()

-- A heartbeat echoed without the increment, no exception text ever stored.
loaded()
board_test.setEchoSameSequence(true)
assert(board_test.waitError(3))
assert(x.getStatus().error == "code=3", x.getStatus().error)
board_test.release()

-- A reply with a bad CRC.
loaded()
board_test.setCorruptCrc(true)
assert(board_test.waitError(2))
assert(x.getStatus().error == "code=2", x.getStatus().error)
board_test.release()

-- An answer that no query waits for: the exception's text and code 17.
loaded()
board_test.setExtraAnswer(true)
x.checkPassword(1, "1")
assert(board_test.waitError(17))
local text = x.getStatus().error
assert(text:find("%(17%)$") and not text:find("code=", 1, true) and #text > 4, text)
board_test.release()

-- After the release the board object is gone again.
assert(x.getStatus().error == "initialization not called")
assert(select("#", x.isConnected()) == 0)
