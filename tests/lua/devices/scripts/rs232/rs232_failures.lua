-- Device failures arrive through the result; a result outlives its port.
local port = oxy.Rs232()
local missing = port:open{port = "/dev/no-such-serial-port", baud = 19200}
local read = port:read()
port = nil
collectgarbage()
collectgarbage()
assert(not missing:busy() and missing:error())
assert(not read:busy() and read:error())
assert(read:getData() == "")
local silent = oxy.Rs232()
assert(not wait(silent:open{port = PORT, baud = 115200}):error())
local nothing = wait(silent:read())
assert(not nothing:error() and nothing:getData() == "" and nothing:isParityError() == false)
