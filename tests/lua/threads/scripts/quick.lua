-- Ends once told to, holding its own job until its world closes.
local me = oxy.os.thisThread()
local board = oxy.share.get("quick")
require("wait")(function() return board.go end, "the go")
oxy.share.lock(function() board.runs = (board.runs or 0) + 1 end)
