-- Blocks in a native call while the test keeps the gate shut.
local board = oxy.share.get("stuck")
oxy.share.lock(function() board.starts = (board.starts or 0) + 1 end)
while true do gate.wait() end
