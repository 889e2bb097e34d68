-- The SAS line through SDL's HID layer with no interface board attached:
-- nothing to list, nothing connected, sends queue and receives find nothing.
assert(select('#', oxy.UsbSasDevice.getAvailableDevices()) == 0)

local line = oxy.UsbSasDevice()
assert(line:connected() == false)
assert(select('#', line:getDeviceInfo()) == 0)
assert(line:sendCommand("") == true)
assert(line:sendCommand("\x01\x1f\x00\xff") == true)
assert(line:sendTxTimeout(5) == true)
assert(line:sendTxTimeout(-1) == true)
assert(line:recvTxComplete(0) == false)
-- Only the low 8 bits of the time-out count: 256 waits nothing.
assert(line:recvTxComplete(256) == false)
assert(select('#', line:recvCommands(0)) == 0)
assert(select('#', line:recvCommands(-5)) == 0)
assert(select('#', line:recvCommands("50")) == 0)
assert(select('#', line:recvCommands()) == 0)

-- A serial filter is a string; a number is taken in its string form.
local filtered = oxy.UsbSasDevice("SN-0001")
assert(filtered:connected() == false)
assert(oxy.UsbSasDevice(1234):connected() == false)
assert(oxy.UsbSasDevice(nil):connected() == false)
