-- math.random over the shared generator, with the host's own errors.
for _ = 1, 200 do
    local r = math.random()
    assert(math.type(r) == "float" and r >= 0 and r < 1, r)
    local n = math.random(6)
    assert(math.type(n) == "integer" and n >= 1 and n <= 6, n)
    local m = math.random(-3, 3)
    assert(math.type(m) == "integer" and m >= -3 and m <= 3, m)
end
assert(math.random(nil, nil) < 1)
assert(math.random(1) == 1)
assert(math.random(5, 5) == 5)
assert(math.random(-2147483648, -2147483648) == -2147483648)

-- Every value of a small range turns up.
local seen = {}
for _ = 1, 400 do seen[math.random(3, 6)] = true end
for v = 3, 6 do assert(seen[v], "never drew " .. v) end

-- The bounds take the signed and the unsigned 32-bit ranges, at most 2^32
-- values apart; each edge draws inside its bounds.
local edges = {
    {4294967295}, {2147483648}, {0, 4294967295}, {0, 2147483648}, {4294967294, 4294967295},
    {-2147483648, 2147483647}, {-2147483648, -2147483647}, {2147483647, 2147483648},
}
for _, bounds in ipairs(edges) do
    local lower, upper = bounds[2] and bounds[1] or 1, bounds[2] or bounds[1]
    local high = false
    for _ = 1, 64 do
        local v = math.random(table.unpack(bounds))
        assert(math.type(v) == "integer" and v >= lower and v <= upper, v)
        high = high or v > lower + (upper - lower) // 2
    end
    assert(high, "the upper half of " .. lower .. ".." .. upper .. " never drawn")
end
assert(math.random(4294967295, 4294967295) == 4294967295)

-- Lua's argument errors, at the caller's place.
local errorCases = {
    {{0}, "bad argument #1 to 'random' (interval is empty)"},
    {{-5}, "bad argument #1 to 'random' (interval is empty)"},
    {{6, 5}, "bad argument #2 to 'random' (interval is empty)"},
    {{1, -1}, "bad argument #2 to 'random' (interval is empty)"},
    -- Bounds beyond what the generator takes are refused, not cut short.
    {{4294967296}, "bad argument #1 to 'random' (bound beyond 32 bits)"},
    {{1 << 40}, "bad argument #1 to 'random' (bound beyond 32 bits)"},
    {{1, 4294967296}, "bad argument #2 to 'random' (bound beyond 32 bits)"},
    {{-2147483649, 1}, "bad argument #1 to 'random' (bound beyond 32 bits)"},
    {{-1, 4294967295}, "bad argument #2 to 'random' (interval beyond 2^32 values)"},
    {{-2147483648, 4294967295}, "bad argument #2 to 'random' (interval beyond 2^32 values)"},
    {{1, 2, 3}, "wrong number of arguments"},
    -- A nil bound is Lua's argument error, not a bound left out.
    {{1, nil, n = 2}, "bad argument #2 to 'random' (number expected, got nil)"},
    {{5, nil, n = 2}, "bad argument #2 to 'random' (number expected, got nil)"},
    {{nil, n = 1}, "bad argument #1 to 'random' (number expected, got nil)"},
    {{nil, 3, n = 2}, "bad argument #1 to 'random' (number expected, got nil)"},
    {{1, nil, nil, n = 3}, "wrong number of arguments"},
}
for _, case in ipairs(errorCases) do
    local line
    local ok, message = pcall(function()
        line = debug.getinfo(1, "l").currentline; return math.random(table.unpack(case[1], 1, case[1].n))
    end)
    local expected = "^%[string \"[^\"]*\"%]:" .. line .. ": "
    assert(not ok and tostring(message):find(expected) and message:sub(-#case[2]) == case[2],
        case[2] .. " expected at line " .. tostring(line) .. ", got " .. tostring(message))
end

expect_error(function() math.random(1.5) end, "number has no integer representation")
expect_error(function() math.random("x") end, "bad argument #1")
