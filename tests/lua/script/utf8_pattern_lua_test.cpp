/*
 * Runs Lua chunks through the utf8 module's find, match, gmatch and gsub and compares the results
 * as text. In the table-driven tests the harness joins the returned values with "|" and gives a
 * raised error as "error: " plus its message. Two further tests send the same ASCII input through
 * both utf8 and Lua's string library and need no expected values, because the two results must be
 * equal. The stop tests build their own states, since a state has to be watched before a stop is
 * requested and the stop must be cleared before another case runs.
 */
#include "lua/script/utf8_lua.h"

#include "base/script_stop.h"
#include "tests/script/lua_harness.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// GoogleTest builds a new fixture for each test, so the globals that tests leave behind (subject,
// S, P, F, render) do not reach the next one.
class Utf8Pattern : public ::testing::Test {
protected:
    void SetUp() override {
        // The next call pops the stack top into the global, so the module table must be there when
        // openUtf8Module returns. Any earlier global named utf8 is replaced.
        openUtf8Module(lua.get());
        lua_setglobal(lua.get(), "utf8");
    }
    // Taking the array by reference lets the compiler deduce N, so a table can gain rows without a
    // count to update. EXPECT_EQ keeps going after a mismatch, and the chunk is printed to show
    // which row failed.
    template <size_t N>
    void expectAll(const std::pair<const char*, const char*> (&cases)[N]) {
        for (const auto& c : cases)
            EXPECT_EQ(lua.run(c.first), c.second) << c.first;
    }
    test_lua::State lua;
};

TEST_F(Utf8Pattern, PositionsAreCharacterIndices) {
    // In 'café' the é is the fourth character but fills bytes 4 and 5, so a byte-based find would
    // give 4|5 instead of 4|4. An empty match ends one before its start: at 5, one past the last
    // character, it gives 5|4, while a start of 6 is out of range and gives nil. An anchor binds
    // to the start position and not to the subject's beginning, which is why '^本' matches once the
    // search starts at 2.
    const std::pair<const char*, const char*> cases[] = {
        {"return utf8.find('café', 'é')", "4|4"},
        {"return utf8.find('café', 'é', 1, true)", "4|4"},
        {"return utf8.find('café', '[é]')", "4|4"},
        {"return utf8.find('café', 'a', 0)", "2|2"},
        {"return utf8.find('café', '', 5)", "5|4"},
        {"return utf8.find('café', '', 6)", "nil"},
        {"return utf8.find('café', 'c', -100)", "1|1"},
        {"return utf8.find('café', 'é', -1)", "4|4"},
        {"return utf8.find('aéb', '()b')", "3|3|3"},
        {"return utf8.match('中文x', '()x')", "3"},
        {"return utf8.find('中文字', '文(.)')", "2|3|字"},
        {"return utf8.find('日本語', '^本')", "nil"},
        {"return utf8.find('日本語', '^本', 2)", "2|2"},
        {"return utf8.match('日本語', '.$')", "語"},
        {"return utf8.find('a.b', '.', 1, true)", "2|2"},
    };
    expectAll(cases);
}

TEST_F(Utf8Pattern, UnicodeClasses) {
    const std::pair<const char*, const char*> cases[] = {
        {"return utf8.match('Ελληνικά!', '%a+')", "Ελληνικά"},
        {"return utf8.match('x\\u{663}y', '%d')", "\u0663"},
        {"return utf8.match('\\u{663}Ω', '%w+')", "\u0663Ω"},
        {"return utf8.match('aΣb', '%u'), utf8.match('AσB', '%l')", "Σ|σ"},
        {"return utf8.find('ab c', '%A')", "3|3"},
        {"return utf8.match(' \\u{3000}x\\u{A0}', '%S+')", "x"},
        {"return utf8.match('a\\u{E000}\\u{E001}\\u{F8FF}b', '%c+') == '\\u{E000}\\u{E001}\\u{F8FF}'", "true"},
        {"return utf8.match('e\\u{301}', '%t'), utf8.match('e\\u{301}', '%g+')", "\u0301|e\u0301"},
        {"return utf8.match('x１Ａｆg', '%x+')", "１Ａｆ"},
        {"return utf8.match('a+b=c', '%p+')", "+"},
        {"return utf8.match('«a»', '[%p]'), utf8.match('€5', '%p')", "«|€"},
        {"return utf8.match('ÄÖÜ', '[À-Ý]+')", "ÄÖÜ"},
        {"return utf8.match('x\\0y', '%z') == '\\0'", "true"},
        {"return utf8.match('aé%', '%é'), utf8.match('a]b', '[]]')", "é|]"},
        {"return utf8.match('été', '[^é]')", "t"},
    };
    expectAll(cases);
}

TEST_F(Utf8Pattern, GmatchAndGsubFollowCharacters) {
    // Empty matches step by character: 'x*' on 'éy' matches before é, before y and at the end,
    // three times in all. In gmatch a leading '^' is an ordinary character, while in gsub it
    // anchors and allows one replacement at most. '%1' without captures stands for the whole
    // match, and '%2' is an error. A false replacement keeps the matched text. 'xyz' with '%w*'
    // gives two dashes, one for the word and one for the empty match after it.
    const std::pair<const char*, const char*> cases[] = {
        {"local t = {} for p in utf8.gmatch('éy', '()x*') do t[#t + 1] = p end return table.concat(t, ',')", "1,2,3"},
        {"local n = 0 for m in utf8.gmatch('éy', 'x*') do n = n + 1 end return n", "3"},
        {"local t = {} for k, v in utf8.gmatch('α=1, β=2', '(%a+)=(%w+)') do t[#t + 1] = k .. v end "
         "return table.concat(t, ' ')",
         "α1 β2"},
        {"local t = {} for w in utf8.gmatch('^a^b', '^.') do t[#t + 1] = w end return table.concat(t, ',')", "^a,^b"},
        {"return utf8.gsub('héé', 'é', '[%0]')", "h[é][é]|2"},
        {"return utf8.gsub('héé', 'é', '%2')", "error: test:1: invalid capture index"},
        {"return utf8.gsub('héé', 'é', '%a')", "error: test:1: invalid use of '%' in replacement string"},
        {"return utf8.gsub('héé', 'é', '%\\u{663}')", "error: test:1: invalid capture index"},
        {"return utf8.gsub('héé', 'é', '%1')", "héé|2"},
        {"return utf8.gsub('xyz', '%w*', '-')", "--|2"},
        {"return utf8.gsub('abc', '', '-')", "-a-b-c-|4"},
        {"return utf8.gsub('日本', '(.)', {['日'] = false, ['本'] = 'B'})", "日B|2"},
        {"return utf8.gsub('日本', '.', function(c) return utf8.codepoint(c) end)", "2608526412|2"},
        {"return utf8.gsub('日本', '.', function() return {} end)", "error: test:1: invalid replacement value (a table)"},
        {"return utf8.gsub('日本', '.', 5)", "55|2"},
        {"return utf8.gsub('日本', '.')", "error: test:1: bad argument #3 to 'gsub' (string/function/table expected, got no value)"},
        {"return utf8.gsub('ééé', 'é', 'e', 2)", "eeé|2"},
        {"return utf8.gsub('ééé', 'é', 'e', 0)", "ééé|0"},
        {"return utf8.gsub('ééé', '^é', 'e')", "eéé|1"},
        {"return utf8.gsub('aé', '()', '%1')", "1a2é3|3"},
        {"return utf8.gsub('x', 'x', '\\xFF')", "error: test:1: invalid UTF-8 code"},
    };
    expectAll(cases);
}

TEST_F(Utf8Pattern, MalformedPatternsRaiseTheirErrors) {
    // The prefix "test:1:" is the chunk name and line that Lua puts before the message. '%bé'
    // fails because é is one character, though two bytes, and %b needs two characters. In '[%]'
    // the bracket is escaped, so the set never closes. In '(a%1)' capture 1 is still open when it
    // is referred to. The limit is 32 captures: with 32, find returns 34 values, the two positions
    // and then the captures.
    const std::pair<const char*, const char*> cases[] = {
        {"return utf8.find('abc', 'a%')", "error: test:1: malformed pattern (ends with '%')"},
        {"return utf8.find('abc', '[a')", "error: test:1: malformed pattern (missing ']')"},
        {"return utf8.find('abc', '[%]')", "error: test:1: malformed pattern (missing ']')"},
        {"return utf8.find('abc', '%b')", "error: test:1: malformed pattern (missing arguments to '%b')"},
        {"return utf8.find('abc', '%bé')", "error: test:1: malformed pattern (missing arguments to '%b')"},
        {"return utf8.find('abc', '%fa')", "error: test:1: missing '[' after '%f' in pattern"},
        {"return utf8.find('abc', '(a')", "error: test:1: unfinished capture"},
        {"return utf8.match('abc', 'a)')", "error: test:1: invalid pattern capture"},
        {"return utf8.find('abc', 'a)')", "nil"},  // no special byte: a plain search
        {"return utf8.find('abc', '%1')", "error: test:1: invalid capture index %1"},
        {"return utf8.find('abc', '(a)%0')", "error: test:1: invalid capture index %0"},
        {"return utf8.find('abc', '(a%1)')", "error: test:1: invalid capture index %1"},
        {"return utf8.find('abc', string.rep('()', 33))", "error: test:1: too many captures"},
        {"return select('#', utf8.find('abc', string.rep('()', 32)))", "34"},
        {"return utf8.find('a\\xFFb', 'b')", "3|3"},  // the plain search reads no characters
        {"return utf8.find('a\\xFFb', '.b')", "error: test:1: invalid UTF-8 code"},
        {"return utf8.find('ab', '\\xFF.')", "error: test:1: invalid UTF-8 code"},
    };
    expectAll(cases);
}

TEST_F(Utf8Pattern, BalanceFrontierAndBackReferences) {
    // With the same opening and closing character, '%b||' closes at the next bar instead of
    // nesting, so 'x|a|b|' gives '|a|'. A frontier matches no text, hence 3|2 for the place before
    // ï. 'é-' takes as few characters as it can, but the '$' after it forces it through all three.
    const std::pair<const char*, const char*> cases[] = {
        {"return utf8.match('x«a«b»c»y', '%b«»')", "«a«b»c»"},
        {"return utf8.match('x|a|b|', '%b||')", "|a|"},
        {"return utf8.gsub('été ÉTÉ', '%f[%a]%a+', 'W')", "W W|2"},
        {"return utf8.find('naïve', '%f[ï]')", "3|2"},
        {"return utf8.match('éaéaé', '(éa)%1')", "éa"},
        {"return utf8.match('日日本', '(.)%1')", "日"},
        {"return utf8.match('ééé', 'é-$')", "ééé"},
        {"return utf8.match('ééx', 'é?éx')", "ééx"},
        {"return utf8.match('aéééb', 'é+')", "ééé"},
        {"return utf8.match('aéééb', 'aé-b')", "aéééb"},
    };
    expectAll(cases);
}

TEST_F(Utf8Pattern, RecursionBudgetIsTwoHundred) {
    // With 250 letters every 'a?' finds a character to take, so only the pattern's length decides
    // whether the budget runs out. The subject is a global because each run is a separate chunk
    // and could not see a local.
    lua.run("subject = string.rep('a', 250)");
    EXPECT_EQ(lua.run("return #utf8.match(subject, string.rep('a?', 199))"), "199");
    EXPECT_EQ(lua.run("return utf8.match(subject, string.rep('a?', 200))"), "error: test:1: pattern too complex");
    EXPECT_EQ(lua.run("return #utf8.match(subject, string.rep('a?', 199))"), "199");  // the budget was restored
}

// On ASCII subjects character and byte positions coincide, and the Unicode
// classes agree with the C classes, so the results must equal Lua's own.
TEST_F(Utf8Pattern, AgreesWithLuaStringFunctionsOnAscii) {
    // The empty subject matters most with the calls that start at 3, 2 or -4, which then lie
    // outside the string.
    const std::vector<std::string> subjects = {"", "hello world", "  x = 42; y=7 ", "a,b,,c", "(foo(bar))baz",
                                               "THE (quick) fox", "aaa", "x1y22z333", "[tag] %d ~ ^up$", "\tA\nb\r"};
    const std::vector<std::string> patterns = {
        "o", "l+", "l*", "l-o", "o?r", "%a+", "%d+", "%s*", "%w+", "%p", "%c", "%x+", "%u%l*", "%g+", "[%a_][%w_]*",
        "[^%s]+", "[a-f]+", "^h", "d$", "^%s*(.-)%s*$", "(%a+)%s*=%s*(%d+)", "()a", "%b()", "%f[%w]%w+", "(a)(a)",
        "(.)%1", "[%]]", "%[(.-)%]", "x?y?", ".-", "[%-]", "%%", "^", "$", "a.-b", "%S+$", "[]", "[^]]"};
    // Each call is plain text over the globals F, S and P, so the same line tests either library
    // once F has been set. pcall turns an error into a result that can be compared.
    const char* const calls[] = {
        "return {pcall(F.find, S, P)}",         "return {pcall(F.find, S, P, 3)}",
        "return {pcall(F.find, S, P, -4)}",     "return {pcall(F.match, S, P)}",
        "return {pcall(F.match, S, P, 2)}",     "return {pcall(F.find, S, P, 1, true)}",
    };
    // tostring is needed because table.concat rejects nil and booleans. A failed call becomes just
    // 'error', so both libraries must fail on the same input but may word the message differently.
    lua.run(
        "function render(t) local out = {} for i = 1, #t do out[i] = tostring(t[i]) end "
        "if t[1] == false then return 'error' end return table.concat(out, ',') end");
    int compared = 0;
    for (const std::string& subject : subjects) {
        for (const std::string& pattern : patterns) {
            lua_State* L = lua.get();
            // Subject and pattern go in as globals with explicit lengths, not pasted into the
            // source, so quotes, backslashes and line breaks in them need no escaping.
            lua_pushlstring(L, subject.data(), subject.size());
            lua_setglobal(L, "S");
            lua_pushlstring(L, pattern.data(), pattern.size());
            lua_setglobal(L, "P");
            for (const char* call : calls) {
                std::string code = std::string("F = string ") + call;
                std::string theirs = lua.run("return render((function() " + code + " end)())");
                code = std::string("F = utf8 ") + call;
                std::string ours = lua.run("return render((function() " + code + " end)())");
                EXPECT_EQ(ours, theirs) << call << " S='" << subject << "' P='" << pattern << "'";
                ++compared;
            }
        }
    }
    // Guards against loops that compare nothing. 10 subjects, 38 patterns and 6 calls make 2280
    // comparisons, so shortening a list noticeably means lowering this bound.
    EXPECT_GT(compared, 2000);
}

// gmatch and gsub agree with Lua's own wherever no empty match follows a
// non-empty one (there this module also replaces the empty match).
TEST_F(Utf8Pattern, GmatchAndGsubAgreeWithLuaWhenMatchesAreNeverEmpty) {
    const std::vector<std::string> subjects = {"hello world", "  x = 42; y=7 ", "a,b,,c", "(foo(bar))baz", "x1y22z333"};
    // Every pattern here must take at least one character, or the two libraries would differ on
    // empty matches. '(%a)(%w*)' qualifies because only its second part can be empty.
    const std::vector<std::string> patterns = {"o", "l+", "%a+", "%d+", "%w+", "%p", "[%a_][%w_]*", "(%a)(%w*)",
                                               "%b()", "%s+", "(.)%1", "%f[%w]%w+", "[^,]+", "..", "^%a"};
    // Each entry is Lua source for the third argument, which is why the strings carry their own
    // quotes. In the table, false and a missing key both leave the match as it was, and the
    // function returns a number that gsub turns into text.
    const char* const repls[] = {"'<%0>'", "'%1%1'", "{a = 'A', o = false}", "function(x) return #x end", "'-'"};
    int compared = 0;
    for (const std::string& subject : subjects) {
        for (const std::string& pattern : patterns) {
            lua_State* L = lua.get();
            lua_pushlstring(L, subject.data(), subject.size());
            lua_setglobal(L, "S");
            lua_pushlstring(L, pattern.data(), pattern.size());
            lua_setglobal(L, "P");
            // With fewer than two captures b is nil, so tostring is needed before the
            // concatenation.
            std::string g = "local t = {} for a, b in F.gmatch(S, P) do t[#t + 1] = tostring(a) .. '/' .. tostring(b) end "
                            "return table.concat(t, ' ')";
            EXPECT_EQ(lua.run("local F = utf8 " + g), lua.run("local F = string " + g)) << subject << " " << pattern;
            for (const char* repl : repls) {
                std::string call = std::string("return F.gsub(S, P, ") + repl + ")";
                EXPECT_EQ(lua.run("local F = utf8 " + call), lua.run("local F = string " + call))
                    << subject << " " << pattern << " " << repl;
                ++compared;
            }
        }
    }
    // 5 subjects, 15 patterns and 5 replacements make 375 gsub comparisons. The gmatch ones are
    // not counted.
    EXPECT_GT(compared, 300);
}

// A search whose cost grows with the square of its subject (a MiB of "a"
// and no "x") runs no Lua instruction, so the stop's check at the
// instructions never comes: the matcher takes the stop itself. The stop is
// asked before the call, which is made from C, so that nothing but the
// matcher can see it (the old matcher searched on for hours).
TEST(Utf8PatternStop, ALongSearchEndsAtTheStop) {
    struct Case {
        const char* label;
        const char* maker;  // the chunk that gives the function and its arguments
    };
    // Each maker returns a function followed by its arguments. For gmatch that is the iterator
    // alone, since its search starts only when the iterator is called. The plain find looks for
    // 2^19 letters and an 'x' among 2^20 letters: a simple search compares about 2^19 characters
    // at each of 2^19 starts before it fails.
    const Case cases[] = {
        {"find", "return utf8.find, s, '(.-)x'"},
        {"match", "return utf8.match, s, '.-x'"},
        {"gsub", "return utf8.gsub, s, 'a*x', ''"},
        {"gmatch", "return utf8.gmatch(s, '.-x')"},
        {"plain find", "return utf8.find, s, s:sub(1, 1 << 19) .. 'x', 1, true"},
    };
    for (const Case& c : cases) {
        // A new state per case keeps the stack empty at the start, which the argument count below
        // relies on.
        test_lua::State lua;
        lua_State* L = lua.get();
        openUtf8Module(L);
        lua_setglobal(L, "utf8");
        base::script_stop::watch(L);
        ASSERT_EQ(lua.run("s = string.rep('a', 1 << 20)"), "");
        ASSERT_EQ(luaL_loadstring(L, c.maker), LUA_OK);
        ASSERT_EQ(lua_pcall(L, 0, LUA_MULTRET, 0), LUA_OK) << c.label;
        // The maker has to finish first, because it runs Lua instructions and a pending stop could
        // end it instead of the search. The ASSERTs all come before this line too, so a test that
        // leaves early leaves no stop pending.
        base::script_stop::request();
        // The function lies at the bottom of the stack, so everything above it is an argument. On
        // failure the call and its arguments are replaced by one error value.
        const int status = lua_pcall(L, lua_gettop(L) - 1, 0, 0);
        // lua_tostring gives null for an error value that is neither string nor number, and a
        // std::string must not be built from null.
        const std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        const bool stopError = base::script_stop::isStopError(L, -1);
        // The request is not tied to a state, so it is withdrawn before the checks and before the
        // next case starts its own Lua code.
        base::script_stop::clear();
        EXPECT_EQ(status, LUA_ERRRUN) << c.label;
        EXPECT_TRUE(stopError) << c.label << ": " << error;
        EXPECT_NE(error.find(base::script_stop::kStopMessage), std::string::npos) << c.label << ": " << error;
    }
}

// Without a stop the same kind of search, on a shorter subject, runs to its
// end as before.
TEST(Utf8PatternStop, AWatchedSearchWithNoStopFindsWhatItLooksFor) {
    test_lua::State lua;
    openUtf8Module(lua.get());
    lua_setglobal(lua.get(), "utf8");
    base::script_stop::watch(lua.get());
    // Both searches succeed, so neither has to try every start: '(.-)x' matches from the first
    // character and captures all 20000 letters, and 'ax' begins at the last 'a', at 20000.
    EXPECT_EQ(lua.run("local s = string.rep('a', 20000) .. 'x' return #utf8.match(s, '(.-)x'), utf8.find(s, 'ax', 1, true)"),
              "20000|20000|20001");
}

}  // namespace
