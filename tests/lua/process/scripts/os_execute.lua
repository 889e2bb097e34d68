-- The desktop opener gets the whole text as its one argument: quotes,
-- semicolons, dollars and parentheses run nothing; it returns after the
-- opener has returned.
local marker = scratch .. "/injected-by-opener"
local texts = {
    "http://example.invalid/?a=1&b=2",
    "it's a file.pdf",
    "x; touch '" .. marker .. "'",
    "$(touch '" .. marker .. "') `touch '" .. marker .. "'`",
    "a' ; touch '" .. marker .. "' ; echo 'b",
    "(subshell) | cat > '" .. marker .. "'",
    "-dashed --option",
    "line\nbreak",
}
for _, text in ipairs(texts) do
    assert(select("#", oxy.osExecute(text)) == 0)
    local report = opener_report()
    assert(report == "1\n" .. text .. "\n", text .. " gave " .. tostring(report))
    assert(read_file(marker) == nil, text)
end

expect_error(function() oxy.osExecute() end, "string expected")
expect_error(function() oxy.osExecute({}) end, "string expected")
expect_error(function() oxy.osExecute("a\0b") end, "zero byte")
assert(opener_report() == nil, "a refused text opens nothing")
