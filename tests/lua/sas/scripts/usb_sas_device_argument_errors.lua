-- Wrong argument types are Lua errors from the binding layer.
local line = oxy.UsbSasDevice()
expect_error(function() line:recvCommands(12.5) end, "number has no integer representation")
expect_error(function() line:sendTxTimeout("x") end, "number expected")
expect_error(function() line:recvTxComplete({}) end, "number expected")
expect_error(function() line:recvTxComplete(2.5) end, "number has no integer representation")
expect_error(function() line:sendCommand({}) end, "string expected")
expect_error(function() line:sendCommand() end, "string expected")
expect_error(function() oxy.UsbSasDevice({}) end, "string expected")
expect_error(function() oxy.UsbSasDevice(true) end, "string expected")
-- A method on something that is not a line.
expect_error(function() line.connected({}) end, "bad argument #1 to 'connected' (oxy.UsbSasDevice expected, got table)")
expect_error(function() line.sendCommand(5, "\x01") end, "bad argument #1 to 'sendCommand' (oxy.UsbSasDevice expected, got number)")
-- Dropping the last reference stops the line.
line = nil
collectgarbage()
collectgarbage()
