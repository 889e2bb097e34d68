-- string.split in its three modes: every piece, non-empty pieces (the last
-- always kept), and a function called per piece.
local function same(actual, expected, label)
    assert(#actual == #expected, label .. ": " .. #actual .. " pieces, expected " .. #expected)
    for i = 1, #expected do
        assert(actual[i] == expected[i], label .. ": piece " .. i .. " is '" .. tostring(actual[i]) .. "'")
    end
    for key in pairs(actual) do
        assert(math.type(key) == "integer" and key >= 1 and key <= #expected, label .. ": stray key " .. tostring(key))
    end
end

-- text, separator, pieces with mode nil, pieces with mode true
local cases = {
    {"a,b,,c", ",", {"a", "b", "", "c"}, {"a", "b", "c"}},
    {",a,", ",", {"", "a", ""}, {"a", ""}},
    {"abc", ",", {"abc"}, {"abc"}},
    {"", ",", {}, {}},
    {",", ",", {"", ""}, {""}},
    {",,", ",", {"", "", ""}, {""}},
    {"a::b::::c", "::", {"a", "b", "", "c"}, {"a", "b", "c"}},
    {"a:::b", "::", {"a", ":b"}, {"a", ":b"}},
    {"a\0b\0", "\0", {"a", "b", ""}, {"a", "b", ""}},
    {"x", "longer than the text", {"x"}, {"x"}},
    {"no boundary", "", {"no boundary"}, {"no boundary"}},
}
for _, case in ipairs(cases) do
    local text, separator, all, nonEmpty = case[1], case[2], case[3], case[4]
    local label = string.format("%q by %q", text, separator)
    same(string.split(text, separator), all, label)
    same(string.split(text, separator, nil), all, label .. " nil")
    same(string.split(text, separator, false), all, label .. " false")
    same(string.split(text, separator, true), nonEmpty, label .. " true")
    same(text:split(separator), all, label .. " method")

    local seen = {}
    local result = string.split(text, separator, function(piece) seen[#seen + 1] = piece end)
    same(result, {}, label .. " function result")
    same(seen, all, label .. " function calls")
end

-- Numbers stand for their text, as everywhere in the string library.
same(string.split(10203, 0), {"1", "2", "3"}, "number")

-- Any other mode type is refused, exactly with this text.
for _, mode in ipairs({1, "x", {}}) do
    local ok, message = pcall(string.split, "a,b", ",", mode)
    assert(not ok and message == "bad 3th argument", tostring(message))
end
-- ... except for an empty text, which is empty in every mode.
same(string.split("", ",", 1), {}, "empty text, bad mode")

-- An error in the function stops the split and comes back with the traceback.
local calls = 0
local ok, message = pcall(string.split, "a;b;c", ";", function(piece)
    calls = calls + 1
    if piece == "b" then error("stop at b") end
end)
assert(not ok)
assert(calls == 2, "calls " .. calls)
assert(message:find("stop at b", 1, true), message)
assert(message:find("stack traceback:", 1, true), message)

-- A non-string error value is described instead of lost.
ok, message = pcall(string.split, "a", ";", function() error({}) end)
assert(not ok and message:find("error object is a table value", 1, true), tostring(message))

expect_error(function() string.split(nil, ",") end, "bad argument #1")
expect_error(function() string.split("a", nil) end, "bad argument #2")
