-- Only port and baud: 8 data bits, no parity, one stop bit. Bytes go out
-- raw, zero bytes included, and the peer's echo comes back.
local port = oxy.Rs232()
local opened = wait(port:open{port = PORT, baud = 9600})
assert(not opened:error())
local bytes = "a\0b\255c"
assert(not wait(port:write(bytes)):error())
local got = ""
for _ = 1, 10 do
    got = got .. wait(port:read()):getData()
    if #got >= #bytes then break end
end
assert(got == bytes, got)
for _, parity in ipairs{"odd", "even", "mark", "space", "none"} do
    assert(not wait(port:setParity(parity)):error(), parity)
end
assert(not wait(port:open{port = PORT, baud = 250000, data_bit = 7, parity = "even", stop_bit = 2}):error())
assert(not wait(port:close()):error())
assert(wait(port:write("x")):error())
