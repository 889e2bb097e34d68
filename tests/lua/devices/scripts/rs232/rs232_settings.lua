-- The settings table is checked field by field before anything is queued.
local port = oxy.Rs232()
local cases = {
    {"nope", "argument not table"},
    {{baud = 9600}, "port: string expected, got nil"},
    {{port = {}, baud = 9600}, "port: string expected, got table"},
    {{port = PORT}, "baud: integer expected, got nil"},
    {{port = PORT, baud = 9600.5}, "baud: integer expected"},
    {{port = PORT, baud = 14400}, "baud not supported"},
    {{port = PORT, baud = 9600, data_bit = 9}, "data bit not supported"},
    {{port = PORT, baud = 9600, data_bit = 4}, "data bit not supported"},
    {{port = PORT, baud = 9600, parity = "ODD"}, "parity not supported"},
    {{port = PORT, baud = 9600, parity = {}}, "parity: string expected"},
    {{port = PORT, baud = 9600, stop_bit = 3}, "stop bit not supported"},
    {{port = PORT, baud = 9600, stop_bit = 0}, "stop bit not supported"},
}
for _, case in ipairs(cases) do
    expect_error(function() port:open(case[1]) end, case[2])
end
expect_error(function() port:setParity("Mark") end, "parity not supported")
expect_error(function() port:setParity() end, "")
expect_error(function() port.open({}, {port = PORT, baud = 9600}) end, "bad argument #1 to 'open' (")
-- Nothing was queued: the first request served is this read on a closed port.
local read = wait(port:read())
assert(read:error() and read:getData() == "" and not read:isParityError())
