-- Returns once it is told to, leaving what was sent to it unreceived.
local board = oxy.share.get("finisher")
board.runs = (board.runs or 0) + 1
require("wait")(function() return board.go end, "the go")
