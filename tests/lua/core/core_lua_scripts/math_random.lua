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

-- Exact texts, no position prefix.
local errorCases = {
    {{0}, "arg 1"},
    {{-5}, "arg 1"},
    {{6, 5}, "arg 2"},
    {{1, -1}, "arg 2"},
    -- Bounds beyond what the generator takes are refused, not cut short.
    {{1 << 40}, "arg 1"},
    {{1, 1 << 40}, "arg 2"},
    {{-(1 << 40), 1}, "arg 1"},
}
for _, case in ipairs(errorCases) do
    local ok, message = pcall(math.random, table.unpack(case[1]))
    assert(not ok and message == case[2], case[2] .. " expected, got " .. tostring(message))
end

expect_error(function() math.random(1.5) end, "number has no integer representation")
expect_error(function() math.random("x") end, "bad argument #1")
expect_error(function() math.random(nil, 3) end, "bad argument #1")
