-- The key API reaches the board: its inputs answer oxy.keyIsPressed for the
-- cabinet codes, oxy.keyLampOn lights its lamps for two frames, and codes
-- that are not the board's change nothing there.
local x = oxy.x_board
local K = oxy.KeyScanCode
assert(oxy.keyIsPressed(K.ZGB2_DOOR) == false, "no board, no key")
oxy.keyLampOn(K.ZGB2_HOLD1)

board_test.simulate()
board_test.setInputWord(1 << 14)  -- the door, open before the load
x.init()
assert(board_test.waitReady())
assert(board_test.turns(3))
assert(oxy.keyIsPressed(K.ZGB2_DOOR) == true)
assert(oxy.keyIsPressed(K.ZGB2_HOLD1) == false)
board_test.setInputWord((1 << 4) | (1 << 21))
assert(board_test.turns(3))
assert(oxy.keyIsPressed(K.ZGB2_HOLD1) == true and oxy.keyIsPressed(K.ZGB2_DOOR) == false)
assert(oxy.keyIsPressed(1636) == true, "the input without a name")
assert(oxy.keyIsPressed(K.ZGB2_LAMP_BLUE) == false)
assert(oxy.keyIsPressed(K.ZGB_PAYOUT) == false, "the key panel's codes are not the board's")

-- A steady lamp with the defaults of the key API, and one without a lamp.
oxy.keyLampOn(K.ZGB2_START)
oxy.keyLampOn(K.ZGB2_KEY_1)
assert(board_test.turns(3))
assert(board_test.outputWord() & 0x000F84FF == 1 << 6, board_test.outputWord())
board_test.frame()
assert(board_test.turns(3))
assert(board_test.outputWord() & (1 << 6) ~= 0, "still asked for one frame ago")
board_test.frame()
assert(board_test.turns(3))
assert(board_test.outputWord() & 0x000F84FF == 0, "dark two frames after the last request")

-- After the release the key API no longer reaches the board.
board_test.release()
assert(oxy.keyIsPressed(1636) == false)
