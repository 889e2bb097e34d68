-- oxy.utils.fmtNumber: value, decimal separator, group separator, digits,
-- keepZeroFraction, roundHalfUp.
local fmt = oxy.utils.fmtNumber
local cases = {
    {{1234567.891, ".", ",", 2, false, true}, "1,234,567.89"},
    {{5, ".", ",", 2}, "5"},
    {{5, ".", ",", 2, true}, "5.00"},
    {{1234, ".", ",", -2, false, true}, "1,200"},
    {{1250, ".", ",", -2, false, true}, "1,300"},
    {{1299, ".", ",", -2}, "1,200"},
    {{0.05, ",", ".", 2}, "0,05"},
    {{0.005, ".", ",", 2}, "0"},
    {{0.005, ".", ",", 2, false, true}, "0.01"},
    {{999, ".", ",", 0}, "999"},
    {{1000, ".", "", 0}, "1000"},
    {{1000, ".", ",", 0}, "1,000"},
    {{100000, ".", " ", 0}, "100 000"},
    {{1000000, ".", "'", 0}, "1'000'000"},
    {{12.5, ".", ",", 0}, "12"},
    {{12.5, ".", ",", 0, false, true}, "13"},
    {{0.1, ".", ",", 1}, "0.1"},           -- the nudge keeps 0.1 * 10 from truncating to 0
    {{1.005, ".", ",", 3}, "1.005"},
    {{1.5, ".", ",", 3, true}, "1.500"},
    {{1.05, ".", ",", 3}, "1.050"},        -- a fraction that is not 0 is padded to the digits
    {{0, ".", ",", 2}, "0"},
    {{0, ".", ",", 2, true}, "0.00"},
    {{7, " dec ", " grp ", 1, true}, "7 dec 0"},
    {{1234.5, "", "", 1}, "12345"},
    {{123456789.123, ".", ",", 9, true}, nil},  -- only checked to run
    {{-1234.5, ".", ",", 1}, "-1,234.5"},  -- negative: the magnitude after "-"
    {{-0.004, ".", ",", 2}, "0"},          -- no "-" before a zero
}
for _, case in ipairs(cases) do
    local args, expected = case[1], case[2]
    local result = fmt(table.unpack(args, 1, 6))
    assert(type(result) == "string")
    if expected then
        assert(result == expected, string.format("fmtNumber(%s, %d) gave %q, expected %q",
            tostring(args[1]), args[4], result, expected))
    end
end

expect_error(function() fmt(1, ".", ",", 10) end, "bad digits")
expect_error(function() fmt(1, ".", ",", -10) end, "bad digits")
expect_error(function() fmt(0/0, ".", ",", 2) end, "bad number")
expect_error(function() fmt(math.huge, ".", ",", 2) end, "bad number")
expect_error(function() fmt(1e30, ".", ",", 2) end, "bad number")
expect_error(function() fmt(1, ".", ",", 1.5) end, "number has no integer representation")
expect_error(function() fmt(1, ".", ",") end, "bad argument #4")
expect_error(function() fmt("x", ".", ",", 2) end, "bad argument #1")
