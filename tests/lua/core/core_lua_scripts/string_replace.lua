-- string.replace: plain bytes, left to right, no overlap.
local cases = {
    -- text, pattern, replacement, result
    {"aaa", "aa", "b", "ba"},
    {"hello world", "o", "0", "hell0 w0rld"},
    {"a.b.c", ".", "%", "a%b%c"},          -- no Lua patterns on either side
    {"%d%d", "%d", "x", "xx"},
    {"abc", "", "x", "abc"},               -- empty pattern: unchanged
    {"abc", "abcd", "x", "abc"},
    {"", "a", "b", ""},
    {"abab", "ab", "abab", "abababab"},   -- the replacement is not scanned again
    {"a\0b\0c", "\0", "-", "a-b-c"},
    {"x", "x", "", ""},
}
for _, case in ipairs(cases) do
    local result = string.replace(case[1], case[2], case[3])
    assert(result == case[4], string.format("%q: %q -> %q gives %q", case[1], case[2], case[3], result))
end

-- Without a replacement the occurrences are removed.
assert(string.replace("a-b-c", "-") == "abc")
assert(string.replace("a-b-c", "-", nil) == "abc")
assert(("a-b"):replace("-", "+") == "a+b")

expect_error(function() string.replace("a", nil, "b") end, "bad argument #2")
expect_error(function() string.replace("a", "a", {}) end, "bad argument #3")
