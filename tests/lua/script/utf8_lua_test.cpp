/*
 * Runs the utf8 Lua module against tables of chunks and expected results, inside a fresh Lua state
 * for each test. A chunk's return values are joined with '|', an empty expectation means no value
 * or an empty string, and a Lua error appears as text starting with "error: ". The cases mix one-,
 * two- and three-byte characters, because some functions take byte positions and others character
 * positions, and the two differ after the first wide character.
 */
#include "lua/script/utf8_lua.h"

#include "tests/script/lua_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class Utf8Module : public ::testing::Test {
protected:
    // The module replaces whatever global utf8 the state had, so the chunks, and cps() when it is
    // called, use the functions under test. cps() decodes leniently so that it can also show code
    // points that strict decoding refuses.
    void SetUp() override {
        openUtf8Module(lua.get());
        lua_setglobal(lua.get(), "utf8");
        // Shows strings as hexadecimal code points so that expectations stay readable.
        lua.run(
            "function cps(s) local t = {} for _, c in utf8.codes(s, true) do t[#t + 1] = string.format('%X', c) end "
            "return table.concat(t, ' ') end");
    }
    void expectAll(const std::pair<const char*, const char*>* cases, size_t n) {
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(lua.run(cases[i].first), cases[i].second) << cases[i].first;
    }
    // Takes the number of cases from the array type and forwards to the overload above, so a table
    // can grow without a count to maintain.
    template <size_t N>
    void expectAll(const std::pair<const char*, const char*> (&cases)[N]) {
        expectAll(cases, N);
    }
    test_lua::State lua;
};

TEST_F(Utf8Module, RegistersItsFunctionsAndCharpattern) {
    EXPECT_EQ(lua.run("local n = 0 for k, v in pairs(utf8) do if type(v) == 'function' then n = n + 1 end end return n"),
              "24");
    // The 14 characters are 8 for the first bracket set, 5 for the second and 1 for the star. The
    // zero byte counts as one of them, so the pattern must be stored with its length and not as a
    // zero-terminated string.
    EXPECT_EQ(lua.run("return #utf8.charpattern, utf8.charpattern == '[\\0-\\x7F\\xC2-\\xF4][\\x80-\\xBF]*'"), "14|true");
    EXPECT_EQ(lua.run("local n = 0 for c in ('aé中😀'):gmatch(utf8.charpattern) do n = n + 1 end return n"), "4");
}

TEST_F(Utf8Module, LengthsAndCodePoints) {
    // A failed len() returns nil and the byte position of the first bad sequence. ED A0 80 encodes
    // the surrogate D800 and F4 90 80 80 lies just above 10FFFF, so strict decoding refuses both;
    // a final true lets the surrogate through. The start may be one past the end, so position 4 of
    // 'abc' gives 0 while 5 is an error.
    const std::pair<const char*, const char*> cases[] = {
        {"return utf8.len('')", "0"},
        {"return utf8.len('\\xFF')", "nil|1"},
        {"return utf8.len('\\xED\\xA0\\x80')", "nil|1"},
        {"return utf8.len('\\xED\\xA0\\x80', 1, -1, true)", "1"},
        {"return utf8.len('häßlich')", "7"},
        {"return utf8.len('häßlich', 3)", "nil|3"},  // byte 3 continues the ä
        {"return utf8.len('häßlich', 2, 3)", "1"},
        {"return utf8.len('abc', 5)", "error: test:1: bad argument #2 to 'len' (initial position out of string)"},
        {"return utf8.len('abc', 1, 4)", "error: test:1: bad argument #3 to 'len' (final position out of string)"},
        {"return utf8.len('abc', 4)", "0"},
        {"return utf8.len('a\\xF4\\x90\\x80\\x80b')", "nil|2"},
        {"return utf8.len('\\xC0\\x80')", "nil|1"},  // overlong
        {"return utf8.char(72, 0x10FFFF) == 'H\\xF4\\x8F\\xBF\\xBF'", "true"},
        {"return utf8.char()", ""},
        {"return utf8.char(0x110000)", "error: test:1: bad argument #1 to 'char' (value out of range)"},
        {"return utf8.char(65, -1)", "error: test:1: bad argument #2 to 'char' (value out of range)"},
        {"return utf8.codepoint('aé中', 1, -1)", "97|233|20013"},
        {"return utf8.codepoint('aé')", "97"},
        {"return utf8.codepoint('aé', 3)", "error: test:1: invalid UTF-8 code"},
        {"return utf8.codepoint('abc', 0)", "error: test:1: bad argument #2 to 'codepoint' (out of range)"},
        {"return utf8.codepoint('abc', 1, 4)", "error: test:1: bad argument #3 to 'codepoint' (out of range)"},
        {"return select('#', utf8.codepoint('abc', 3, 2))", "0"},
        {"return utf8.codepoint('\\xED\\xA0\\x80')", "error: test:1: invalid UTF-8 code"},
        {"return utf8.codepoint('\\xED\\xA0\\x80', 1, 1, true)", "55296"},
        {"return utf8.codepoint('\\xFD\\xBF\\xBF\\xBF\\xBF\\xBF', 1, 1, true)", "2147483647"},
    };
    expectAll(cases);
}

TEST_F(Utf8Module, OffsetsAndIterators) {
    // In 'aé中' the characters start at bytes 1, 2 and 4. next() takes a byte position and a step:
    // a step of 0 finds the character around the byte, so 3 gives 2. charpos() with one number
    // counts characters, but with two the first is a byte position. From -100, next() starts
    // before the text and needs 2 steps to reach é, while charpos() starts on the first character
    // and needs 1.
    const std::pair<const char*, const char*> cases[] = {
        {"return utf8.offset('aé', 3)", "4"},
        {"return utf8.offset('aé', 4)", "nil"},
        {"return utf8.offset('aé', 0, 3)", "2"},
        {"return utf8.offset('aé', 1, 3)", "error: test:1: initial position is a continuation byte"},
        {"return utf8.offset('aé', -1)", "2"},
        {"return utf8.offset('aé', -3)", "nil"},
        {"return utf8.offset('aé', 1, 5)", "error: test:1: bad argument #3 to 'offset' (position out of range)"},
        {"local t = {} for p, c in utf8.codes('aé') do t[#t + 1] = p .. ':' .. c end return table.concat(t, ' ')",
         "1:97 2:233"},
        {"for p, c in utf8.codes('a\\xED\\xA0\\x80') do end", "error: test:1: invalid UTF-8 code"},
        {"local n = 0 for p, c in utf8.codes('a\\xED\\xA0\\x80', true) do n = n + 1 end return n", "2"},
        {"local t = {} for p, c in utf8.next, 'aé中' do t[#t + 1] = p .. ':' .. c end return table.concat(t, ' ')",
         "1:97 2:233 4:20013"},
        {"return utf8.next('aé中', 2)", "4|20013"},
        {"return utf8.next('aé中', 3, 0)", "2|233"},
        {"return utf8.next('aé中', -1, 0)", "4|20013"},
        {"return utf8.next('aé中', 7, -1)", "4|20013"},
        {"return utf8.next('aé中', 4)", ""},
        {"return utf8.next('aé中', 0)", "1|97"},
        {"return utf8.next('aé中', -100, 2)", "2|233"},
        {"return utf8.next('aé中', 50, -1)", ""},  // far past the end names nothing
        {"return utf8.next('a\\xFF', 2, 0)", "2|0"},     // lenient decoding
        {"return utf8.charpos('aé中')", "1|97"},
        {"return utf8.charpos('aé中', 1)", "1|97"},
        {"return utf8.charpos('aé中', 3)", "4|20013"},
        {"return utf8.charpos('aé中', -1)", "4|20013"},
        {"return utf8.charpos('aé中', 4)", ""},
        {"return utf8.charpos('aé中', 3, 0)", "2|233"},
        {"return utf8.charpos('aé中', 1, 2)", "4|20013"},
        {"return utf8.charpos('aé中', -1, -1)", "4|20013"},  // from inside 中 back to its lead byte
        {"return utf8.charpos('aé中', -100, 1)", "2|233"},
    };
    expectAll(cases);
}

TEST_F(Utf8Module, SubstringsByCharacter) {
    // 'häßlich' has 7 characters in 9 bytes, and the indexes here count characters. insert()
    // accepts positions up to one past the end; -1 means before the last character and 0 means the
    // end. remove() without an index takes the last character and ignores an index beyond the end.
    // reverse() keeps a combining mark behind its base, so e and 301 stay in order; a final true
    // reverses code point by code point and tolerates stray continuation bytes.
    const std::pair<const char*, const char*> cases[] = {
        {"return utf8.sub('häßlich', 2, 4)", "äßl"},
        {"return utf8.sub('häßlich', 0, -1)", "häßlich"},
        {"return utf8.sub('häßlich', 5, 2)", ""},
        {"return utf8.sub('häßlich', -100, 2)", "hä"},
        {"return utf8.sub('häßlich', -3)", "ich"},
        {"return utf8.sub('häßlich', 7, 100)", "h"},
        {"return utf8.sub('häßlich', 8)", ""},
        {"return utf8.sub('abc', 4294967298, 3)", "bc"},  // the index is truncated to 32 bits
        {"return utf8.byte('häßlich', 2, 3)", "228|223"},
        {"return utf8.byte('häßlich')", "104"},
        {"return select('#', utf8.byte('häßlich', 9))", "0"},
        {"return utf8.insert('xy', 3, 'Z')", "xyZ"},
        {"return utf8.insert('xy', 4, 'Z')", "error: test:1: bad argument #2 to 'insert' (invalid index)"},
        {"return utf8.insert('xy', 'Z')", "xyZ"},
        {"return utf8.insert('xy', -1, 'Z')", "xZy"},
        {"return utf8.insert('xy', 0, 'Z')", "xyZ"},
        {"return utf8.insert('xy', 1, 'Z')", "Zxy"},
        {"return utf8.insert('', -1, 'Z')", "error: test:1: bad argument #2 to 'insert' (invalid index)"},
        {"return utf8.insert('xy', -3, 'Z')", "error: test:1: bad argument #2 to 'insert' (invalid index)"},
        {"return utf8.insert('é中', 2, 'Z')", "éZ中"},
        {"return utf8.remove('xyz')", "xy"},
        {"return utf8.remove('xyz', 5)", "xyz"},
        {"return utf8.remove('xyz', 1, 2)", "z"},
        {"return utf8.remove('é中x', 2, 2)", "éx"},
        {"return utf8.reverse('abc')", "cba"},
        {"return cps(utf8.reverse('ae\\u{301}b'))", "62 65 301 61"},
        {"return cps(utf8.reverse('\\u{301}a'))", "61 301"},
        {"return utf8.reverse('a\\xED\\xA0\\x80')", "error: test:1: invalid UTF-8 code"},
        {"return utf8.reverse('a\\x80')", "error: test:1: invalid UTF-8 code"},
        {"return utf8.reverse('\\x80\\x80ab', true) == 'ba\\x80\\x80'", "true"},
        {"return cps(utf8.reverse('ae\\u{301}b', true))", "62 301 65 61"},
    };
    expectAll(cases);
}

TEST_F(Utf8Module, CaseMappingAndComparison) {
    // Mapping goes one code point to one: ß stays as it is in upper case, and a closing Σ becomes
    // σ, not ς. Comparison uses folding, where ς and σ are equal, and a shorter prefix sorts
    // first. title() maps every letter, not just the first. 1C6 has three distinct forms: 452
    // upper, 453 title and 454 lower. Numbers are cut to 32 bits, so 2^32 + 65 acts as 65, and
    // 65.5 gives 0.
    const std::pair<const char*, const char*> cases[] = {
        {"return utf8.upper('straße')", "STRAßE"},
        {"return utf8.lower('ΣΑΣ ÀÉ')", "σασ àé"},
        {"return utf8.fold(0x1E9E)", "223"},
        {"return utf8.ncasecmp('ΣΑΣ', 'σας')", "0"},
        {"return utf8.ncasecmp('a', 'B'), utf8.ncasecmp('b', 'A'), utf8.ncasecmp('ab', 'a'), utf8.ncasecmp('a', 'ab')",
         "-1|1|1|-1"},
        {"return utf8.title('hello')", "HELLO"},
        {"return utf8.title(0x1C6), utf8.upper(0x1C6), utf8.lower(0x1C5)", "453|452|454"},
        {"return utf8.lower(65.5), utf8.upper(97), utf8.lower(2^32 + 65)", "0|65|97"},
        {"return utf8.upper('12')", "12"},
        {"return utf8.upper({})", "error: test:1: bad argument #1 to 'upper' (number/string expected, got table)"},
        {"return utf8.lower()", "error: test:1: bad argument #1 to 'lower' (number/string expected, got no value)"},
        {"return utf8.upper('\\xFF')", "error: test:1: invalid UTF-8 code"},
    };
    expectAll(cases);
}

TEST_F(Utf8Module, DisplayWidths) {
    // A second argument of true counts characters of ambiguous width, such as B7, as two columns.
    // The third replaces the width of zero-width characters: with 5, 'a', the mark and 'b' make 1
    // + 5 + 1 = 7. widthindex() returns the character index, the column inside that character and
    // its width: column 3 of '中中' is the first column of the second one, 2|1|2. Past the end it
    // returns just the index after the last character.
    const std::pair<const char*, const char*> cases[] = {
        {"return utf8.width('中a')", "3"},
        {"return utf8.width(0xB7), utf8.width(0xB7, true)", "1|2"},
        {"return utf8.width(0x301), utf8.width(0x301, true)", "1|2"},
        {"return utf8.width(0x64B), utf8.width(0x200B), utf8.width(0x64B, false, 1), utf8.width(0x200B, false, 1)",
         "0|0|1|1"},
        {"return utf8.width('a\\u{64B}b', false, 5)", "7"},
        {"return utf8.width(0xFF21), utf8.width(0x20000)", "2|2"},
        {"return utf8.width(true)", "error: test:1: bad argument #1 to 'width' (number/string expected, got boolean)"},
        {"return utf8.widthindex('中中', 3)", "2|1|2"},
        {"return utf8.widthindex('xy', 5)", "3"},
        {"return utf8.widthindex('', 1)", "1"},
        {"return utf8.widthindex('中x', 2)", "1|2|2"},
        {"return utf8.widthindex('x中', 0)", "1|0|1"},
        // Beyond 32 bits: as far as they reach, never wrapped round to the start.
        {"return utf8.widthindex('xy', 2^40), utf8.widthindex('xy', 2^32 + 1)", "3|3"},
        {"return utf8.widthindex('xy', -2^40)", "1|-2147483648|1"},
    };
    expectAll(cases);
}

TEST_F(Utf8Module, Escapes) {
    // A plain number or %u is decimal and %x is hexadecimal, so %123 is '{' and the A in %u{20AC}
    // is an error. %x before a character that is no hex digit yields a zero byte, but at the end
    // of the text it yields the letter x. An unknown escape stands for the character itself.
    // FFFFFFFF needs 7 bytes because the six-byte form holds 31 bits.
    const std::pair<const char*, const char*> cases[] = {
        {"return utf8.escape('%123')", "{"},
        {"return utf8.escape('%x{20AC}') == '€', utf8.escape('%u{8364}') == '€'", "true|true"},
        {"return utf8.escape('%x41'), utf8.escape('%%'), utf8.escape('a%{66}c')", "A|%|aBc"},
        {"return utf8.escape('%xyz') == '\\0yz'", "true"},
        {"return utf8.escape('%u{20AC}')", "error: test:1: invalid escape 'A'"},
        {"return utf8.escape('%') == '\\0', utf8.escape('%x'), utf8.escape('%U')", "true|x|U"},
        {"return utf8.escape('%é%q')", "éq"},
        {"return utf8.escape('%x{41')", "A"},  // the end of the text ends a braced number
        {"return utf8.escape('%{4294967361}')", "A"},  // wraps modulo 2^32
        {"return #utf8.escape('%x{FFFFFFFF}')", "7"},
    };
    expectAll(cases);
}

}  // namespace
