-- Every integer argument of utf8 at the extremes: each call gives a result
-- that stays inside its text, or a clean error.

-- Characters of one, two and three bytes and a combining mark.
local sample = "h\u{E9}llo \u{4E2D}\u{301}!"

-- The smallest integer, like any position before -#s, names the place before the first byte.
local position, code = utf8.next(sample, math.mininteger)
assert(position == 1 and code == 0x68, tostring(position))
assert(select("#", utf8.next(sample, math.mininteger, -1)) == 0)
assert(select("#", utf8.next(sample, math.mininteger + 1, math.mininteger)) == 0)
assert(select("#", utf8.next(sample, math.mininteger, math.maxinteger)) == 0)

-- The location counts down past the 32-bit ends instead of wrapping around.
local index, column, width = utf8.widthindex("ab", -2147483648)
assert(index == 1 and column == -2147483648 and width == 1, tostring(index))
assert(utf8.widthindex("\u{200B}\u{200B}", 2147483647, false, -2147483648) == 3)
index, column, width = utf8.widthindex("\u{200B}a", -2147483648, false, 2147483647)
assert(index == 1 and column == -2147483648 and width == 2147483647, tostring(index))

for _, s in ipairs({"", "x", sample}) do
    local bytes, characters = #s, utf8.len(s)
    -- A byte position inside s or just after it.
    local function isPlace(p)
        return math.type(p) == "integer" and p >= 1 and p <= bytes + 1
    end
    -- Nothing, or the position and code point of a character of s.
    local function isCharacter(_, _, ...)
        local count, p, c = select("#", ...), ...
        assert(count == 0 or (isPlace(p) and p <= bytes and utf8.codepoint(s, p) == c))
    end
    local function isPlaceOrNil(_, _, p)
        assert(p == nil or isPlace(p))
    end
    local function isPart(_, _, part)
        assert(type(part) == "string" and #part <= bytes)
    end
    local function fewerThanCharacters(_, _, ...)
        assert(select("#", ...) <= characters)
    end
    -- An index into the characters, or nil.
    local function isIndexOrNil(_, _, k)
        assert(k == nil or (k >= 1 and k <= characters + 1))
    end

    sweep_integers{name = "offset", call = function(n) return utf8.offset(s, n) end, check = isPlaceOrNil}
    sweep_integers{name = "offset", arity = 2, call = function(n, i) return utf8.offset(s, n, i) end,
                   check = isPlaceOrNil,
                   errors = {"position out of range", "initial position is a continuation byte"}}
    for _, lax in ipairs({false, true}) do
        -- A byte inside a character starts no valid sequence.
        sweep_integers{name = "codepoint", arity = 2, call = function(i, j) return utf8.codepoint(s, i, j, lax) end,
                       check = fewerThanCharacters, errors = {"out of range", "invalid UTF-8 code"}}
        sweep_integers{name = "len", arity = 2, call = function(i, j) return utf8.len(s, i, j, lax) end,
                       check = function(_, _, n, invalidAt)
                           assert((math.type(n) == "integer" and n >= 0 and n <= characters) or
                                  (n == nil and isPlace(invalidAt)))
                       end,
                       errors = {"initial position out of string", "final position out of string"}}
    end
    sweep_integers{name = "sub", arity = 2, call = function(i, j) return utf8.sub(s, i, j) end,
                   check = function(i, j, part) isPart(i, j, part) assert(s:find(part, 1, true)) end}
    sweep_integers{name = "byte", arity = 2, call = function(i, j) return utf8.byte(s, i, j) end,
                   check = fewerThanCharacters}
    sweep_integers{name = "remove", arity = 2, call = function(i, j) return utf8.remove(s, i, j) end, check = isPart}
    sweep_integers{name = "insert", call = function(i) return utf8.insert(s, i, "+") end,
                   check = function(_, _, r) assert(#r == bytes + 1) end, errors = {"invalid index"}}
    sweep_integers{name = "charpos", call = function(n) return utf8.charpos(s, n) end, check = isCharacter}
    sweep_integers{name = "charpos", arity = 2, call = function(i, n) return utf8.charpos(s, i, n) end,
                   check = isCharacter}
    sweep_integers{name = "next", call = function(i) return utf8.next(s, i) end, check = isCharacter}
    sweep_integers{name = "next", arity = 2, call = function(i, n) return utf8.next(s, i, n) end, check = isCharacter}
    for _, lax in ipairs({false, true}) do
        local step = utf8.codes(s, lax)
        sweep_integers{name = "codes", call = function(p) return step(s, p) end, check = isCharacter}
    end
    sweep_integers{name = "widthindex", arity = 2,
                   call = function(location, default) return utf8.widthindex(s, location, false, default) end,
                   check = isIndexOrNil}
    sweep_integers{name = "width", call = function(default) return utf8.width(s, true, default) end,
                   check = function(_, _, w) assert(math.type(w) == "integer") end}
    sweep_integers{name = "find", call = function(init) return utf8.find(s, "l", init) end, check = isIndexOrNil}
    sweep_integers{name = "find", call = function(init) return utf8.find(s, "", init, true) end, check = isIndexOrNil}
    sweep_integers{name = "match", call = function(init) return utf8.match(s, "()", init) end, check = isIndexOrNil}
    sweep_integers{name = "gsub", call = function(n) return utf8.gsub(s, "", "-", n) end,
                   check = function(_, _, r, count)
                       assert(count >= 0 and count <= characters + 1 and #r == bytes + count)
                   end}
end

-- Code points.
sweep_integers{name = "char", call = function(c) return utf8.char(c) end, errors = {"value out of range"},
               check = function(c, _, text) assert(utf8.codepoint(text) == c) end}
for _, map in ipairs({utf8.lower, utf8.upper, utf8.title, utf8.fold}) do
    sweep_integers{name = "case mapping", call = map, check = function(_, _, c) assert(math.type(c) == "integer") end}
end
sweep_integers{name = "width", arity = 2, call = function(c, default) return utf8.width(c, false, default) end,
               check = function(_, _, w) assert(math.type(w) == "integer") end}
-- Escaped numbers accumulate in 32 bits, whatever their size.
for _, number in ipairs(extreme_integers) do
    for _, escape in ipairs({"%" .. number, "%{" .. number .. "}", "%u" .. number, string.format("%%x{%x}", number)}) do
        local ok, text = pcall(utf8.escape, escape)
        assert(ok and type(text) == "string" or tostring(text):find("invalid escape", 1, true), escape)
    end
end
