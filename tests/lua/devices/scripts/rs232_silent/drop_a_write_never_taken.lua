-- The peer never reads: most of a megabyte stays with the port. Dropping the
-- port ends the write with an error instead of waiting for the device.
local port = oxy.Rs232()
assert(not wait(port:open{port = PORT, baud = 115200}):error())
local written = port:write(string.rep("x", 1 << 20))
sleep_ms(100)
assert(written:busy(), "the device took a megabyte")
port = nil
collectgarbage()
collectgarbage()
assert(not written:busy() and written:error())
