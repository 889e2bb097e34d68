/*
 * Builds the utf8 module table: walking, slicing, editing, case mapping, measuring and escaping of
 * UTF-8 strings. A call borrows the bytes of its argument as a Text, steps through them by
 * decoding or by looking for lead bytes, and pushes numbers or a newly built string; nothing is
 * kept between calls. Positions seen by scripts count from 1 and are turned into offsets from 0
 * inside. Some functions take byte positions, while others hand their indices to characterRange or
 * characterPlace and get byte offsets back. Malformed text raises an error in the decoding
 * functions, but the strict length reports its place and the character walks decode it leniently.
 */
#include "lua/script/utf8_lua.h"

#include "engine/core/text.h"
#include "lua/script/utf8_pattern_lua.h"
#include "script/unicode_tables.h"
#include "script/utf8_text.h"

#include <cstdint>
#include <string>

using script::utf8_text::Decoding;

namespace {

const char kInvalid[] = "invalid UTF-8 code";

// Borrows Lua's own string memory, so the string must stay on the stack while this is in use. With
// an explicit length, zero bytes are ordinary content.
struct Text {
    const char* s;
    size_t len;
    const char* end() const { return s + len; }
};

Text checkText(lua_State* L, int index) {
    Text t{};
    // A number argument is turned into a string in its stack slot, so functions that treat numbers
    // differently must look at the type before calling this.
    t.s = luaL_checklstring(L, index, &t.len);
    return t;
}

// Keeps the low 32 bits, so 2^32 + 1 is read as 1.
int32_t checkInt32(lua_State* L, int index) { return static_cast<int32_t>(luaL_checkinteger(L, index)); }
// A 32-bit argument whose size matters more than its bits: one beyond the
// range is taken at the nearest end of it (2^40 is as far as 2^31 - 1).
int32_t checkClampedInt32(lua_State* L, int index) {
    const lua_Integer value = luaL_checkinteger(L, index);
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}
// The fallback stands in for a missing argument and for nil alike.
int32_t optInt32(lua_State* L, int index, int32_t fallback) {
    return static_cast<int32_t>(luaL_optinteger(L, index, fallback));
}

// Byte position against a length: negative counts from the end, too negative gives 0.
lua_Integer relativePosition(lua_Integer pos, size_t len) {
    // For a length of 5, -1 gives 5, -5 gives 1 and -6 gives 0. Positive positions pass through
    // even beyond the length, so callers check the upper bound.
    if (pos >= 0)
        return pos;
    // Negated as unsigned, because -pos would overflow for the smallest integer.
    if (0u - static_cast<size_t>(pos) > len)
        return 0;
    return static_cast<lua_Integer>(len) + pos + 1;
}

// Decodes at p or raises "invalid UTF-8 code".
const char* decodeOrRaise(lua_State* L, const char* p, const char* end, uint32_t& code,
                          Decoding strength = Decoding::Lax) {
    // luaL_error does not return, so callers get a usable pointer to the byte after the character
    // and need no test of their own.
    const char* next = script::utf8_text::decode(p, end, code, strength);
    if (!next)
        luaL_error(L, kInvalid);
    return next;
}

void pushString(lua_State* L, const std::string& s) { lua_pushlstring(L, s.data(), s.size()); }

bool isContinuationAt(const Text& t, size_t p) {
    // False at and past the end, so loops that skip continuation bytes stop there by themselves.
    return p < t.len && script::utf8_text::isContinuation(static_cast<unsigned char>(t.s[p]));
}

// --- positions and code points -------------------------------------------

int utf8Offset(lua_State* L) {
    Text t = checkText(L, 1);
    lua_Integer n = luaL_checkinteger(L, 2);
    // Counting forward starts at the first byte, counting backward just past the last one.
    lua_Integer posi = n >= 0 ? 1 : static_cast<lua_Integer>(t.len) + 1;
    posi = relativePosition(luaL_optinteger(L, 3, posi), t.len);
    // The place just past the last byte is allowed, so backward counting can start from it.
    luaL_argcheck(L, 1 <= posi && posi - 1 <= static_cast<lua_Integer>(t.len), 3, "position out of range");
    size_t p = static_cast<size_t>(posi - 1);
    if (n == 0) {
        // With n = 0 the answer is the start of the character that holds the byte, so this start
        // may be a continuation byte; the other cases refuse one.
        while (p > 0 && isContinuationAt(t, p))
            --p;
    } else {
        if (isContinuationAt(t, p))
            return luaL_error(L, "initial position is a continuation byte");
        if (n < 0) {
            while (n < 0 && p > 0) {
                p = script::utf8_text::previousLead(t.s, p);
                ++n;
            }
        } else {
            // n = 1 means the character at the start itself, hence one step fewer. In "aéb", whose
            // bytes are 1, 2-3 and 4, n = 3 leaves two steps, from offset 0 to 1 to 3, and the
            // result is 4.
            --n;
            while (n > 0 && p < t.len) {
                p = script::utf8_text::nextLead(t.s, t.len, p);
                --n;
            }
        }
    }
    // Steps left over mean that the text ran out. Stopping exactly at the end still counts: for
    // "a", n = 2 gives 2 and n = 3 gives nil.
    if (n != 0) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushinteger(L, static_cast<lua_Integer>(p) + 1);
    return 1;
}

int codesIterate(lua_State* L, Decoding strength) {
    Text t = checkText(L, 1);
    // The loop's control value is the byte position of the character before, and 0 at the start,
    // so the iterator needs no state of its own.
    int32_t previous = static_cast<int32_t>(lua_tointeger(L, 2));
    size_t p = 0;
    if (previous >= 1) {
        p = static_cast<size_t>(previous) - 1;
        // Steps from the start of the previous character to the next lead byte. A position past
        // the end, which a script could pass by hand, ends the loop.
        p = p < t.len ? script::utf8_text::nextLead(t.s, t.len, p) : t.len;
    }
    if (p >= t.len)
        return 0;
    uint32_t code = 0;
    decodeOrRaise(L, t.s + p, t.end(), code, strength);
    lua_pushinteger(L, static_cast<lua_Integer>(p) + 1);
    lua_pushinteger(L, code);
    return 2;
}
int codesStrict(lua_State* L) { return codesIterate(L, Decoding::Strict); }
int codesLax(lua_State* L) { return codesIterate(L, Decoding::Lax); }

int utf8Codes(lua_State* L) {
    // Checked here so that a bad argument raises at the call of codes and not in the loop's first
    // round.
    luaL_checkstring(L, 1);
    // The three results are what a generic for expects: the iterator, the string as its state and
    // 0 as the first control value.
    lua_pushcfunction(L, lua_toboolean(L, 2) ? codesLax : codesStrict);
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    return 3;
}

int utf8Codepoint(lua_State* L) {
    Text t = checkText(L, 1);
    lua_Integer i = relativePosition(luaL_optinteger(L, 2, 1), t.len);
    // The end defaults to the start already resolved, so a single position gives a single
    // character.
    lua_Integer j = relativePosition(luaL_optinteger(L, 3, i), t.len);
    Decoding strength = lua_toboolean(L, 4) ? Decoding::Lax : Decoding::Strict;
    luaL_argcheck(L, i >= 1, 2, "out of range");
    luaL_argcheck(L, j <= static_cast<lua_Integer>(t.len), 3, "out of range");
    if (i > j)
        return 0;
    // Keeps the count of stack slots below within an int: the largest difference let through,
    // 2147483646, asks for 2147483647 slots.
    if (j - i >= 2147483647)
        return luaL_error(L, "string slice too long");
    int n = 0;
    luaL_checkstack(L, static_cast<int>(j - i + 1), "string slice too long");
    // This limits where a character may start, not where it ends. Decoding may read on to the end
    // of the text, so in "é" the range 1 to 1 still gives the whole two-byte character.
    const char* end = t.s + j;
    for (const char* p = t.s + i - 1; p < end;) {
        uint32_t code = 0;
        p = decodeOrRaise(L, p, t.end(), code, strength);
        lua_pushinteger(L, code);
        ++n;
    }
    return n;
}

int utf8Len(lua_State* L) {
    Text t = checkText(L, 1);
    lua_Integer i = relativePosition(luaL_optinteger(L, 2, 1), t.len);
    lua_Integer j = relativePosition(luaL_optinteger(L, 3, -1), t.len);
    bool lax = lua_toboolean(L, 4);
    // A start just past the end is accepted, so an empty string passes with the default start of
    // 1; its end resolves to 0 and the count is 0.
    luaL_argcheck(L, 1 <= i && i - 1 <= static_cast<lua_Integer>(t.len), 2, "initial position out of string");
    luaL_argcheck(L, j <= static_cast<lua_Integer>(t.len), 3, "final position out of string");
    lua_Integer count = 0;
    if (lax) {
        // Counts without decoding: byte i, and every later lead byte up to byte j.
        for (lua_Integer p = i; p <= j; ++p)
            if (p == i || !script::utf8_text::isContinuation(static_cast<unsigned char>(t.s[p - 1])))
                ++count;
        lua_pushinteger(L, count);
        return 1;
    }
    size_t p = static_cast<size_t>(i - 1);
    // p counts from 0 and j from 1, so this takes in characters that start at or before byte j.
    while (static_cast<lua_Integer>(p) < j) {
        uint32_t code = 0;
        const char* next = script::utf8_text::decode(t.s + p, t.end(), code, Decoding::Strict);
        if (!next) {
            // Malformed text is a result here, not an error: nil and the position of the first
            // byte that did not decode.
            lua_pushnil(L);
            lua_pushinteger(L, static_cast<lua_Integer>(p) + 1);
            return 2;
        }
        p = static_cast<size_t>(next - t.s);
        ++count;
    }
    lua_pushinteger(L, count);
    return 1;
}

// --- substrings -----------------------------------------------------------

int utf8Sub(lua_State* L) {
    Text t = checkText(L, 1);
    int32_t i = checkInt32(L, 2);
    int32_t j = optInt32(L, 3, -1);
    // The range comes back as byte offsets with the end excluded, so the slice is copied as it
    // stands, without decoding.
    script::utf8_text::ByteRange r = script::utf8_text::characterRange(t.s, t.len, i, j);
    if (r.empty())
        lua_pushliteral(L, "");
    else
        lua_pushlstring(L, t.s + r.begin, r.end - r.begin);
    return 1;
}

int utf8Byte(lua_State* L) {
    Text t = checkText(L, 1);
    int32_t i = optInt32(L, 2, 1);
    // Without an end only the character at i is returned.
    int32_t j = optInt32(L, 3, i);
    script::utf8_text::ByteRange r = script::utf8_text::characterRange(t.s, t.len, i, j);
    if (r.empty())
        return 0;
    int n = 0;
    for (const char* p = t.s + r.begin; p < t.s + r.end; ++n) {
        // The number of characters is not known beforehand, so room is asked for one value at a
        // time; Lua promises a C function only a small number of free slots.
        luaL_checkstack(L, 1, "string slice too long");
        uint32_t code = 0;
        p = decodeOrRaise(L, p, t.end(), code);
        // The values are whole code points, not single bytes.
        lua_pushinteger(L, code);
    }
    return n;
}

int utf8Char(lua_State* L) {
    int n = lua_gettop(L);
    std::string out;
    for (int k = 1; k <= n; ++k) {
        lua_Integer code = luaL_checkinteger(L, k);
        // As unsigned, a negative number becomes huge, so one comparison refuses both ends of the
        // range.
        luaL_argcheck(L, static_cast<lua_Unsigned>(code) <= 0x10FFFFu, k, "value out of range");
        script::utf8_text::append(out, static_cast<uint32_t>(code));
    }
    pushString(L, out);
    return 1;
}

int utf8Insert(lua_State* L) {
    Text t = checkText(L, 1);
    size_t at = t.len;
    int subIndex = 2;
    // The actual type decides: a number in slot 2 is an index and moves the text to slot 3, while
    // the string "2" is text to insert. Without an index, or with index 0, the text goes to the
    // end.
    if (lua_type(L, 2) == LUA_TNUMBER) {
        int32_t k = checkInt32(L, 2);
        subIndex = 3;
        if (k != 0) {
            at = script::utf8_text::characterPlace(t.s, t.len, k);
            // A negative index must name a character, not the end.
            luaL_argcheck(L, at != script::utf8_text::kNoPlace && !(k < 0 && at >= t.len), 2, "invalid index");
        }
    }
    size_t subLen = 0;
    const char* sub = luaL_checklstring(L, subIndex, &subLen);
    std::string out(t.s, at);
    out.append(sub, subLen);
    out.append(t.s + at, t.len - at);
    pushString(L, out);
    return 1;
}

int utf8Remove(lua_State* L) {
    Text t = checkText(L, 1);
    // With both defaults at -1, a call with the string alone removes its last character.
    int32_t i = optInt32(L, 2, -1);
    int32_t j = optInt32(L, 3, -1);
    script::utf8_text::ByteRange r = script::utf8_text::characterRange(t.s, t.len, i, j);
    if (r.empty()) {
        // Nothing to remove: the argument itself is the result.
        lua_settop(L, 1);
        return 1;
    }
    std::string out(t.s, r.begin);
    out.append(t.s + r.end, t.len - r.end);
    pushString(L, out);
    return 1;
}

int utf8Reverse(lua_State* L) {
    Text t = checkText(L, 1);
    bool lax = lua_toboolean(L, 2);
    std::string out;
    out.reserve(t.len);
    // unitEnd: where the unit being collected ends; charEnd: where the next
    // character found walking back must end.
    size_t unitEnd = t.len, charEnd = t.len, p = t.len;
    while (p > 0) {
        // Walks back one character at a time and copies each unit forward, so the bytes inside a
        // character keep their order. In strict mode a base letter followed by a mark moves as one
        // unit; in lax mode nothing is decoded and marks are moved like other characters.
        p = script::utf8_text::previousLead(t.s, p);
        if (!lax) {
            uint32_t code = 0;
            const char* next = script::utf8_text::decode(t.s + p, t.end(), code, Decoding::Strict);
            // The character must end exactly where the one after it starts. In "a" followed by a
            // stray 0x80, the step back lands on "a", whose decoding ends at 1 instead of 2, and
            // so the stray byte is noticed.
            if (!next || static_cast<size_t>(next - t.s) != charEnd)
                return luaL_error(L, kInvalid);
            // Moves for marks too, while unitEnd stays behind until a base character closes the
            // unit.
            charEnd = p;
            if (script::unicode::contains(script::unicode::kExtend, code))
                continue;  // a mark stays with the character before it
        }
        out.append(t.s + p, unitEnd - p);
        unitEnd = p;
    }
    if (unitEnd > 0)
        out.append(t.s, unitEnd);  // marks (or stray bytes) with nothing before them
    pushString(L, out);
    return 1;
}

// --- case mapping and widths ----------------------------------------------

int raiseNumberOrString(lua_State* L, int index) {
    return luaL_typeerror(L, index, "number/string");
}

uint32_t numberAsCodePoint(lua_State* L, int index) {
    int isInteger = 0;
    lua_Integer value = lua_tointegerx(L, index, &isInteger);
    // 65.0 counts as 65, but a number with a fraction, such as 3.5, counts as code point 0.
    return isInteger ? static_cast<uint32_t>(value) : 0;
}

int mapCase(lua_State* L, const script::unicode::MappingTable& table) {
    // The type is read first because checkText would turn a number into a string. A number is
    // mapped as a code point and gives a number; a string gives a string.
    int type = lua_type(L, 1);
    if (type == LUA_TNUMBER) {
        lua_pushinteger(L, script::unicode::map(table, numberAsCodePoint(L, 1)));
        return 1;
    }
    if (type != LUA_TSTRING)
        return raiseNumberOrString(L, 1);
    Text t = checkText(L, 1);
    std::string out;
    // Only a first estimate: one code point maps to one code point, but the new one may take more
    // or fewer bytes.
    out.reserve(t.len);
    for (const char* p = t.s; p < t.end();) {
        uint32_t code = 0;
        p = decodeOrRaise(L, p, t.end(), code);
        script::utf8_text::append(out, script::unicode::map(table, code));
    }
    pushString(L, out);
    return 1;
}
int utf8Lower(lua_State* L) { return mapCase(L, script::unicode::kToLower); }
int utf8Upper(lua_State* L) { return mapCase(L, script::unicode::kToUpper); }
int utf8Title(lua_State* L) { return mapCase(L, script::unicode::kToTitle); }
int utf8Fold(lua_State* L) { return mapCase(L, script::unicode::kToFold); }

int utf8Ncasecmp(lua_State* L) {
    Text a = checkText(L, 1), b = checkText(L, 2);
    const char *p = a.s, *q = b.s;
    for (;;) {
        // When one text ends first, it is the smaller: "ab" against "abc" gives -1, and two texts
        // that end together give 0.
        if (p >= a.end() || q >= b.end()) {
            lua_pushinteger(L, p >= a.end() ? (q >= b.end() ? 0 : -1) : 1);
            return 1;
        }
        uint32_t ca = 0, cb = 0;
        p = decodeOrRaise(L, p, a.end(), ca);
        q = decodeOrRaise(L, q, b.end(), cb);
        // Compares folded code points, so "ABC" against "abd" is settled by c and d and gives -1.
        // Text after the first difference is not decoded, so malformed bytes there raise nothing.
        ca = script::unicode::map(script::unicode::kToFold, ca);
        cb = script::unicode::map(script::unicode::kToFold, cb);
        if (ca != cb) {
            lua_pushinteger(L, ca < cb ? -1 : 1);
            return 1;
        }
    }
}

int widthOf(uint32_t code, bool ambiwide, int32_t fallback) {
    int w = script::unicode::width(code, ambiwide);
    // The fallback replaces only a width of 0.
    return w == 0 ? fallback : w;
}

int utf8Width(lua_State* L) {
    int type = lua_type(L, 1);
    bool ambiwide = lua_toboolean(L, 2);
    int32_t fallback = optInt32(L, 3, 0);
    if (type == LUA_TNUMBER) {
        lua_pushinteger(L, widthOf(numberAsCodePoint(L, 1), ambiwide, fallback));
        return 1;
    }
    if (type != LUA_TSTRING)
        return raiseNumberOrString(L, 1);
    Text t = checkText(L, 1);
    // Summed in 64 bits, since the widths of a long text or a large fallback could pass the 32-bit
    // range.
    lua_Integer total = 0;
    for (const char* p = t.s; p < t.end();) {
        uint32_t code = 0;
        p = decodeOrRaise(L, p, t.end(), code);
        total += widthOf(code, ambiwide, fallback);
    }
    lua_pushinteger(L, total);
    return 1;
}

int utf8Widthindex(lua_State* L) {
    Text t = checkText(L, 1);
    // Taken as 32 bits (a location beyond them as far as they reach), then
    // counted down in 64, so that a location or a default width near the
    // 32-bit limits cannot wrap around.
    int64_t location = checkClampedInt32(L, 2);
    bool ambiwide = lua_toboolean(L, 3);
    int32_t fallback = optInt32(L, 4, 0);
    lua_Integer index = 1;
    for (const char* p = t.s; p < t.end(); ++index) {
        uint32_t code = 0;
        p = decodeOrRaise(L, p, t.end(), code);
        int w = widthOf(code, ambiwide, fallback);
        location -= w;
        // The location falls in this character. The results are its index in characters, the
        // column inside it and its width. For "abc" and location 2, "a" leaves 1 and "b" leaves 0,
        // which gives 2, 1, 1.
        if (location <= 0) {
            lua_pushinteger(L, index);
            lua_pushinteger(L, location + w);
            lua_pushinteger(L, w);
            return 3;
        }
    }
    // The text is narrower than the location: one result only, the number of characters plus 1.
    lua_pushinteger(L, index);
    return 1;
}

// --- character walks ------------------------------------------------------

// Moves from 0-based place p (-1 = before the first byte, len = the end) by n
// characters as utf8.next does and pushes position and code point, or nothing.
int walkAndPush(lua_State* L, const Text& t, int64_t p, lua_Integer n) {
    const int64_t len = static_cast<int64_t>(t.len);
    if (p > len)
        return 0;  // more than one byte past the end names nothing
    if (n == 0) {
        // Neither the place before the text nor its end holds a character.
        if (p < 0 || p >= len)
            return 0;
        while (p > 0 && isContinuationAt(t, static_cast<size_t>(p)))
            --p;
    } else if (n > 0) {
        // Each step goes to the next byte that is not a continuation. In "aéb", two steps from 0
        // go to 1 and then, past the second byte of "é", to 3; position 4 and the code of "b" are
        // pushed.
        for (; n > 0; --n) {
            if (p >= len)
                return 0;
            // From before the text, the first step lands on byte 0 and not on 1.
            p = p < 0 ? 0 : p + 1;
            while (p < len && isContinuationAt(t, static_cast<size_t>(p)))
                ++p;
        }
    } else {
        for (; n < 0; ++n) {
            if (p <= 0)
                return 0;
            p = static_cast<int64_t>(script::utf8_text::previousLead(t.s, static_cast<size_t>(p)));
        }
    }
    // The last forward step may have reached the end, where there is no character to report.
    if (p < 0 || p >= len)
        return 0;
    lua_pushinteger(L, p + 1);
    lua_pushinteger(L, script::utf8_text::decodeLenient(t.s + p, t.end()));
    return 2;
}

int utf8Next(lua_State* L) {
    Text t = checkText(L, 1);
    bool hasPosition = !lua_isnoneornil(L, 2);
    lua_Integer i = luaL_optinteger(L, 2, 1);
    // Without a position the first character is returned, with one the character after it. This
    // lets utf8.next drive a generic for directly: the control value is nil at first and then each
    // position returned.
    lua_Integer n = luaL_optinteger(L, 3, hasPosition ? 1 : 0);
    const int64_t len = static_cast<int64_t>(t.len);
    int64_t p;
    // Position 0, like one too far negative, becomes -1, the place before the text, so one step
    // from it finds the first character.
    if (i > 0)
        p = i - 1;
    else if (i < 0 && i >= -len)  // -i would overflow for the smallest integer
        p = len + i;
    else
        p = -1;
    return walkAndPush(L, t, p, n);
}

int utf8Charpos(lua_State* L) {
    Text t = checkText(L, 1);
    const int64_t len = static_cast<int64_t>(t.len);
    // Only a slot that is truly absent selects this form, where the second argument counts
    // characters: 2 is the second one, -1 the last. An explicit nil in slot 3 takes the form
    // below, with a byte position and a count of 0.
    if (lua_isnone(L, 3)) {
        lua_Integer n = luaL_optinteger(L, 2, 0);
        if (n > 0)
            return walkAndPush(L, t, 0, n - 1);
        if (n == 0)
            return walkAndPush(L, t, 0, 0);
        return walkAndPush(L, t, len, n);
    }
    lua_Integer i = relativePosition(luaL_optinteger(L, 2, 1), t.len);
    // A negative position that reaches too far back, and 0, both mean the first byte.
    if (i < 1)
        i = 1;
    lua_Integer n = luaL_optinteger(L, 3, 0);
    return walkAndPush(L, t, i - 1, n);
}

// --- escapes --------------------------------------------------------------

int digitValue(unsigned char c, int base) {
    const int v = engine::hexDigitValue(static_cast<char>(c));
    // One hexadecimal reader serves both bases: "A" has the value 10, which is refused in base 10
    // and accepted in base 16.
    return v < base ? v : -1;
}

// Reads a number in braces starting after the "{"; returns the byte after the "}".
const char* readBraced(lua_State* L, const char* p, const char* end, int base, uint32_t& value) {
    value = 0;
    for (; p < end && *p != '}'; ++p) {
        int d = digitValue(static_cast<unsigned char>(*p), base);
        if (d < 0)
            luaL_error(L, "invalid escape '%c'", *p);
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    }
    // The end of the text closes the number as well, so "%{65" reads like "%{65}". Empty braces
    // give 0.
    return p < end ? p + 1 : p;
}

const char* readRun(const char* p, const char* end, int base, uint32_t& value) {
    value = 0;
    // Stops at the first character that is not a digit of the base; with no digit at all the value
    // is 0 and nothing is consumed.
    for (int d; p < end && (d = digitValue(static_cast<unsigned char>(*p), base)) >= 0; ++p)
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    return p;
}

int utf8Escape(lua_State* L) {
    Text t = checkText(L, 1);
    std::string out;
    out.reserve(t.len);
    const char* end = t.end();
    // Copies characters until a "%", then reads one escape and appends its code point. "%65",
    // "%{65}", "%u65" and "%x41" all give "A".
    for (const char* p = t.s; p < end;) {
        uint32_t code = 0;
        p = decodeOrRaise(L, p, end, code);
        if (code != '%') {
            script::utf8_text::append(out, code);
            continue;
        }
        if (p >= end) {  // a "%" as the very last byte
            script::utf8_text::append(out, 0);
            break;
        }
        unsigned char c = static_cast<unsigned char>(*p);
        uint32_t value = 0;
        if (c >= '0' && c <= '9') {
            // Takes as many digits as follow, so "%654" is code point 654; braces end the number
            // earlier, and "%{65}4" gives "A4".
            p = readRun(p, end, 10, value);
        } else if (c == '{') {
            p = readBraced(L, p + 1, end, 10, value);
        } else if (c == 'u' || c == 'U' || c == 'x' || c == 'X') {
            // "u" introduces a decimal number and "x" a hexadecimal one: "%u41" is code point 41,
            // the character ")".
            int base = (c == 'u' || c == 'U') ? 10 : 16;
            // With nothing after it, the letter stands for itself.
            if (p + 1 >= end) {
                value = c;
                ++p;
            } else if (p[1] == '{') {
                p = readBraced(L, p + 2, end, base, value);
            } else {
                p = readRun(p + 1, end, base, value);
            }
        } else {
            p = decodeOrRaise(L, p, end, value);  // the character itself, "%" included
        }
        script::utf8_text::append(out, value);
    }
    pushString(L, out);
    return 1;
}

// Filled in by luaL_setfuncs, which stops at the null pair, so new entries must go before it.
const luaL_Reg kFunctions[] = {
    {"offset", utf8Offset},       {"codes", utf8Codes},         {"codepoint", utf8Codepoint},
    {"len", utf8Len},             {"sub", utf8Sub},             {"reverse", utf8Reverse},
    {"lower", utf8Lower},         {"upper", utf8Upper},         {"title", utf8Title},
    {"fold", utf8Fold},           {"byte", utf8Byte},           {"char", utf8Char},
    {"escape", utf8Escape},       {"insert", utf8Insert},       {"remove", utf8Remove},
    {"charpos", utf8Charpos},     {"next", utf8Next},           {"width", utf8Width},
    {"widthindex", utf8Widthindex}, {"ncasecmp", utf8Ncasecmp}, {"find", utf8_pattern::find},
    {"gmatch", utf8_pattern::gmatch}, {"gsub", utf8_pattern::gsub}, {"match", utf8_pattern::match},
    {nullptr, nullptr}};

// A lead byte 0x00-0x7F or 0xC2-0xF4, then any continuation bytes.
const char kCharPattern[] = "[\0-\x7F\xC2-\xF4][\x80-\xBF]*";

}  // namespace

int openUtf8Module(lua_State* L) {
    // Raises if the Lua state and this code were built for different Lua versions.
    luaL_checkversion(L);
    lua_createtable(L, 0, 24);
    luaL_setfuncs(L, kFunctions, 0);
    // The pattern holds a zero byte right after "[\" is read, so it needs an explicit length;
    // lua_pushstring would cut it there. The 1 taken off is the literal's closing zero.
    lua_pushlstring(L, kCharPattern, sizeof kCharPattern - 1);
    lua_setfield(L, -2, "charpattern");
    return 1;
}
