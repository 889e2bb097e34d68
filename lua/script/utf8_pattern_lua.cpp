/*
 * A backtracking matcher that walks a pattern and a subject side by side, decoding both one UTF-8
 * character at a time, with four Lua entry points built on it. Each search sets up a MatchState
 * with prepareState, calls resetState before each attempt and runs doMatch, which returns the end
 * of the match or null. Captures collect in the MatchState during an attempt and are pushed to Lua
 * only once it has succeeded. A find without pattern characters skips doMatch and compares bytes.
 * Matching works on byte pointers; character indexes are worked out when a position is handed to
 * Lua.
 */
#include "lua/script/utf8_pattern_lua.h"

#include "base/script_stop.h"
#include "script/unicode_tables.h"
#include "script/utf8_text.h"

#include <cstring>
#include <string>

namespace utf8_pattern {
namespace {

// Sizes the capture array in MatchState; startCapture raises an error rather than write past it.
constexpr int kMaxCaptures = 32;
// Bounds how many doMatch calls may be active at once, and so the use of the C stack: the 201st
// nested call fails. Captures and quantifiers can nest a call, while plain items, %b, %f and back
// references stay in the loop of the same call.
constexpr int kMaxDepth = 200;
// Both markers are negative so that they can't be mistaken for a real capture length, which is
// zero or more.
constexpr ptrdiff_t kCapUnfinished = -1;
constexpr ptrdiff_t kCapPosition = -2;
constexpr char kEscape = '%';
// Characters that send find to the full matcher. A lone "]" isn't needed here, because outside a
// set it matches only itself.
const char kSpecials[] = "^$*+?.([%-";
// A search can take time of the square of its subject's length ("(.-)x"
// over a long text without an x) and runs no Lua meanwhile, so the Lua
// stop's check never comes: the matcher looks at the stop itself, once
// every so many steps.
constexpr int kStepsBetweenStopChecks = 4096;

// State of one search. srcInit stays at the start of the whole subject even when an attempt begins
// later, so that %f can look back and positions count from the first character. The text pointers
// are borrowed from Lua strings, which must stay on the stack or in an upvalue while the state is
// in use.
struct MatchState {
    // Counts down: the nested doMatch calls still allowed.
    int depth;
    const char* srcInit;
    const char* srcEnd;
    const char* patEnd;
    lua_State* L;
    // Captures opened so far, finished or not; entries from this index up are stale.
    int level;
    int stepsToStopCheck;
    struct {
        const char* init;
        ptrdiff_t len;
    } capture[kMaxCaptures];
};

const char* doMatch(MatchState* ms, const char* s, const char* p);

// The text goes through "%s" because some messages contain a percent sign, which luaL_error would
// read as a format.
[[noreturn]] void fail(MatchState* ms, const char* text) {
    luaL_error(ms->L, "%s", text);
    throw 0;  // not reached: Lua raises its error as an exception
}

// Decodes one pattern character (lax); the pattern must not end here.
const char* patternChar(MatchState* ms, const char* p, uint32_t& c) {
    const char* next = script::utf8_text::decode(p, ms->patEnd, c);
    if (!next)
        fail(ms, "invalid UTF-8 code");
    return next;
}

// Decodes one subject character (lax).
const char* subjectChar(MatchState* ms, const char* s, uint32_t& c) {
    const char* next = script::utf8_text::decode(s, ms->srcEnd, c);
    if (!next)
        fail(ms, "invalid UTF-8 code");
    return next;
}

// The byte at p, or 0 at the end of the pattern.
unsigned char patternByte(MatchState* ms, const char* p) {
    return p < ms->patEnd ? static_cast<unsigned char>(*p) : 0;
}

// start must be the beginning of the text that p points into, since the helper works with offsets
// from it.
const char* previousLeadIn(const char* start, const char* p) {
    return start + script::utf8_text::previousLead(start, static_cast<size_t>(p - start));
}

// The end of the single-character item that starts at p.
const char* classEnd(MatchState* ms, const char* p) {
    uint32_t c = 0;
    p = patternChar(ms, p, c);
    if (c == static_cast<uint32_t>(kEscape)) {
        if (p >= ms->patEnd)
            fail(ms, "malformed pattern (ends with '%')");
        return patternChar(ms, p, c);
    }
    if (c == '[') {
        if (patternByte(ms, p) == '^')
            ++p;
        do {  // the first member may be "]"
            if (p >= ms->patEnd)
                fail(ms, "malformed pattern (missing ']')");
            p = patternChar(ms, p, c);
            // The escaped character is consumed here, so in "[%]x]" the first "]" doesn't end the
            // set.
            if (c == static_cast<uint32_t>(kEscape) && p < ms->patEnd)
                p = patternChar(ms, p, c);
        } while (patternByte(ms, p) != ']');
        return p + 1;
    }
    return p;
}

// Picks the class by the lower-case form of letter; an upper-case letter gives the complement. For
// "%D" and the character 7, result is true and the last line returns false. A letter that names no
// class matches just itself, which is how "%." matches a dot.
bool matchClass(uint32_t c, uint32_t letter) {
    bool result;
    switch (script::unicode::map(script::unicode::kToLower, letter)) {
        case 'a':
            result = script::unicode::contains(script::unicode::kAlpha, c);
            break;
        case 'c':
            result = script::unicode::contains(script::unicode::kControl, c);
            break;
        case 'd':
            result = script::unicode::contains(script::unicode::kDigit, c);
            break;
        case 'g':
            result = !script::unicode::contains(script::unicode::kSpace, c) &&
                     (script::unicode::contains(script::unicode::kGraphic, c) ||
                      script::unicode::contains(script::unicode::kExtend, c));
            break;
        case 'l':
            result = script::unicode::contains(script::unicode::kLowercase, c);
            break;
        case 'p':
            result = script::unicode::contains(script::unicode::kPunctuation, c);
            break;
        case 's':
            result = script::unicode::contains(script::unicode::kSpace, c);
            break;
        case 't':
            result = script::unicode::contains(script::unicode::kExtend, c);
            break;
        case 'u':
            result = script::unicode::contains(script::unicode::kUppercase, c);
            break;
        case 'w':
            result = script::unicode::contains(script::unicode::kAlpha, c) ||
                     script::unicode::contains(script::unicode::kNumber, c);
            break;
        case 'x':
            result = script::unicode::contains(script::unicode::kHexDigit, c);
            break;
        case 'z': result = c == 0; break;
        default: return letter == c;
    }
    return script::unicode::contains(script::unicode::kLowercase, letter) ? result : !result;
}

// p points at "[", last at its closing "]".
bool matchBracketClass(MatchState* ms, uint32_t c, const char* p, const char* last) {
    // The outcome for a character that fits a member. A leading ^ turns it to false, and the final
    // return then gives true for a character that fitted none.
    bool wanted = true;
    ++p;
    if (*p == '^') {
        wanted = false;
        ++p;
    }
    while (p < last) {
        uint32_t member = 0;
        const char* next = patternChar(ms, p, member);
        if (member == static_cast<uint32_t>(kEscape)) {
            uint32_t letter = 0;
            next = patternChar(ms, next, letter);
            if (matchClass(c, letter))
                return wanted;
        } else if (next < last && *next == '-' && next + 1 < last) {
            // A hyphen makes a range only with a character on both sides: "[a-c]" accepts code
            // points 97 to 99, while in "[a-]" the hyphen is an ordinary member. Both ends are
            // included, and a reversed range accepts nothing.
            uint32_t high = 0;
            next = patternChar(ms, next + 1, high);
            if (member <= c && c <= high)
                return wanted;
        } else if (member == c) {
            return wanted;
        }
        p = next;
    }
    return !wanted;
}

// Whether the item p..ep matches the character at s; sets next to the byte after it.
bool singleMatch(MatchState* ms, const char* s, const char* p, const char* ep, const char*& next) {
    // No item matches at the end of the subject, which is also what stops the loops in maxExpand
    // and minExpand there.
    if (s >= ms->srcEnd)
        return false;
    uint32_t c = 0;
    next = subjectChar(ms, s, c);
    uint32_t item = 0;
    const char* afterItem = patternChar(ms, p, item);
    switch (item) {
        case '.': return true;
        case kEscape: {
            uint32_t letter = 0;
            patternChar(ms, afterItem, letter);
            return matchClass(c, letter);
        }
        // ep comes from classEnd, so ep - 1 is the closing bracket.
        case '[': return matchBracketClass(ms, c, p, ep - 1);
        default: return item == c;
    }
}

// Matches %b, with p at its two delimiters. depth counts the openers not yet closed: for "%b()" on
// "(a(b)c)" it goes 1, 2, 1, 0 and the match ends after the last bracket. If the subject runs out
// first, there is no match.
const char* matchBalance(MatchState* ms, const char* s, const char* p, const char*& afterPattern) {
    if (p >= ms->patEnd)
        fail(ms, "malformed pattern (missing arguments to '%b')");
    uint32_t open = 0, close = 0;
    const char* q = patternChar(ms, p, open);
    if (q >= ms->patEnd)
        fail(ms, "malformed pattern (missing arguments to '%b')");
    afterPattern = patternChar(ms, q, close);
    if (s >= ms->srcEnd)
        return nullptr;
    uint32_t c = 0;
    s = subjectChar(ms, s, c);
    if (c != open)
        return nullptr;
    int depth = 1;
    while (s < ms->srcEnd) {
        s = subjectChar(ms, s, c);
        // The closer is tested before the opener so that equal delimiters work: with "%b||" the
        // second bar closes what the first one opened.
        if (c == close) {
            if (--depth == 0)
                return s;
        } else if (c == open) {
            ++depth;
        }
    }
    return nullptr;
}

// Greedy repetition; ep points at the quantifier, so ep + 1 is the rest of the pattern. For "a*ab"
// on "aaab" the run reaches offset 3, where "ab" fails, and backing off to offset 2 gives the
// match.
const char* maxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    const char* start = s;
    const char* next = nullptr;
    while (singleMatch(ms, s, p, ep, next))
        s = next;
    for (;;) {  // try the longest first, backing off one character at a time
        const char* result = doMatch(ms, s, ep + 1);
        if (result)
            return result;
        // start is the least that may be consumed; for "+" the caller has already moved past one
        // character.
        if (s <= start)
            return nullptr;
        s = previousLeadIn(ms->srcInit, s);
    }
}

// Lazy repetition: tries the rest of the pattern before taking one more character. For "a-b" on
// "aab" the "b" fails at offsets 0 and 1 and matches at 2.
const char* minExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        const char* result = doMatch(ms, s, ep + 1);
        if (result)
            return result;
        const char* next = nullptr;
        if (!singleMatch(ms, s, p, ep, next))
            return nullptr;
        s = next;
    }
}

// Opens a capture and matches the rest of the pattern inside this call, so that a failure can be
// undone: level drops back and the slot is free for another alternative. For "()" what is
// kCapPosition, and no closing step follows.
const char* startCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t what) {
    if (ms->level >= kMaxCaptures)
        fail(ms, "too many captures");
    ms->capture[ms->level].init = s;
    ms->capture[ms->level].len = what;
    ++ms->level;
    const char* result = doMatch(ms, s, p);
    if (!result)
        --ms->level;
    return result;
}

// Closes the latest capture that is still open: in "((a)b)" the first ")" closes slot 1, the
// second skips it and closes slot 0. If the rest fails, the capture is marked open again, so that
// backtracking can close it elsewhere.
const char* endCapture(MatchState* ms, const char* s, const char* p) {
    int l = ms->level - 1;
    while (l >= 0 && ms->capture[l].len != kCapUnfinished)
        --l;
    if (l < 0)
        fail(ms, "invalid pattern capture");
    ms->capture[l].len = s - ms->capture[l].init;
    const char* result = doMatch(ms, s, p);
    if (!result)
        ms->capture[l].len = kCapUnfinished;
    return result;
}

// Matches the text of an earlier capture again, byte for byte. "%1" means slot 0; "%0" gives -1
// and is an error, as is a capture still open. A position capture has a negative length and so
// doesn't match.
const char* matchCapture(MatchState* ms, const char* s, int digit) {
    int l = digit - '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCapUnfinished)
        luaL_error(ms->L, "invalid capture index %%%d", l + 1);
    ptrdiff_t len = ms->capture[l].len;
    if (len < 0 || ms->srcEnd - s < len || std::memcmp(ms->capture[l].init, s, static_cast<size_t>(len)) != 0)
        return nullptr;
    return s + len;
}

// The character before s (0 at the subject start) and the one at s (0 at the end), read leniently.
uint32_t characterBefore(MatchState* ms, const char* s) {
    if (s <= ms->srcInit)
        return 0;
    return script::utf8_text::decodeLenient(previousLeadIn(ms->srcInit, s), ms->srcEnd);
}
uint32_t characterAt(MatchState* ms, const char* s) {
    return s < ms->srcEnd ? script::utf8_text::decodeLenient(s, ms->srcEnd) : 0;
}

// One step of a search: now and then, the stop's turn.
void countStep(MatchState* ms) {
    if (--ms->stepsToStopCheck > 0)
        return;
    ms->stepsToStopCheck = kStepsBetweenStopChecks;
    base::script_stop::endScriptIfStopping(ms->L);
}

// Matches the pattern from p at s. Items without a choice advance both in the loop; a capture or a
// repetition passes the rest of the pattern to a nested call, whose result is final, so the loop
// ends there. Leave the loop by break, not by return, or depth isn't given back.
const char* doMatch(MatchState* ms, const char* s, const char* p) {
    countStep(ms);
    if (ms->depth-- == 0)
        fail(ms, "pattern too complex");
    while (p != ms->patEnd) {
        // p is at the start of a character here, and the special characters are ASCII, so looking
        // at one byte is enough: a multi-byte character starts with a byte outside ASCII.
        unsigned char b = static_cast<unsigned char>(*p);
        if (b == '(') {
            s = patternByte(ms, p + 1) == ')' ? startCapture(ms, s, p + 2, kCapPosition)
                                               : startCapture(ms, s, p + 1, kCapUnfinished);
            break;
        }
        if (b == ')') {
            s = endCapture(ms, s, p + 1);
            break;
        }
        // Only a "$" that ends the pattern is an anchor; elsewhere it is matched as a plain
        // character.
        if (b == '$' && p + 1 == ms->patEnd) {
            s = s == ms->srcEnd ? s : nullptr;
            break;
        }
        if (b == kEscape) {
            unsigned char e = patternByte(ms, p + 1);
            if (e == 'b') {
                const char* afterPattern = nullptr;
                s = matchBalance(ms, s, p + 2, afterPattern);
                if (s) {
                    p = afterPattern;
                    continue;
                }
                break;
            }
            if (e == 'f') {
                p += 2;
                if (patternByte(ms, p) != '[')
                    fail(ms, "missing '[' after '%f' in pattern");
                const char* ep = classEnd(ms, p);
                // %f consumes nothing: it needs a character outside the set before s and one
                // inside it at s. The subject's edges count as character 0, so "%f[%w]" can match
                // at the start and "%f[%W]" at the end.
                if (!matchBracketClass(ms, characterBefore(ms, s), p, ep - 1) &&
                    matchBracketClass(ms, characterAt(ms, s), p, ep - 1)) {
                    p = ep;
                    continue;
                }
                s = nullptr;
                break;
            }
            if (e >= '0' && e <= '9') {
                s = matchCapture(ms, s, e);
                if (s) {
                    p += 2;
                    continue;
                }
                break;
            }
        }
        // A single-character item, perhaps with a quantifier.
        const char* ep = classEnd(ms, p);
        // At the end of the pattern this is 0, which counts as no quantifier.
        unsigned char quantifier = patternByte(ms, ep);
        const char* next = nullptr;
        if (!singleMatch(ms, s, p, ep, next)) {
            // These three allow zero occurrences, so the item is skipped and s stays where it is;
            // with "+" or no quantifier the attempt fails.
            if (quantifier == '*' || quantifier == '?' || quantifier == '-') {
                p = ep + 1;
                continue;
            }
            s = nullptr;
            break;
        }
        if (quantifier == '?') {
            // Taking the character is tried first. If the rest then fails, matching goes on
            // without it from the unchanged s.
            const char* result = doMatch(ms, next, ep + 1);
            if (result) {
                s = result;
                break;
            }
            p = ep + 1;
            continue;
        }
        if (quantifier == '+') {
            s = maxExpand(ms, next, p, ep);
            break;
        }
        if (quantifier == '*') {
            s = maxExpand(ms, s, p, ep);
            break;
        }
        if (quantifier == '-') {
            s = minExpand(ms, s, p, ep);
            break;
        }
        s = next;
        p = ep;
    }
    ++ms->depth;
    return s;
}

// In "héllo" the first l is at byte offset 3 with two characters before it, so its index is 3.
lua_Integer characterIndexOf(MatchState* ms, const char* at) {
    return static_cast<lua_Integer>(
               script::utf8_text::charactersBefore(ms->srcInit, static_cast<size_t>(at - ms->srcInit))) +
           1;
}

// Pushes capture i; with no captures, index 0 is the whole match s..e.
void pushOneCapture(MatchState* ms, int i, const char* s, const char* e) {
    if (i >= ms->level) {
        if (i != 0)
            fail(ms, "invalid capture index");
        lua_pushlstring(ms->L, s, static_cast<size_t>(e - s));
        return;
    }
    ptrdiff_t len = ms->capture[i].len;
    // A pattern such as "(a" can match to its end with the capture still open; the error comes
    // only when the capture is pushed.
    if (len == kCapUnfinished)
        fail(ms, "unfinished capture");
    if (len == kCapPosition)
        lua_pushinteger(ms->L, characterIndexOf(ms, ms->capture[i].init));
    else
        lua_pushlstring(ms->L, ms->capture[i].init, static_cast<size_t>(len));
}

int pushCaptures(MatchState* ms, const char* s, const char* e, bool wholeIfNone) {
    int count = (ms->level == 0 && wholeIfNone) ? 1 : ms->level;
    // The captures can outnumber the free stack slots Lua guarantees a C function, so room is
    // reserved first.
    luaL_checkstack(ms->L, count, "too many captures");
    for (int i = 0; i < count; ++i)
        pushOneCapture(ms, i, s, e);
    return count;
}

void prepareState(MatchState* ms, lua_State* L, const char* s, size_t ls, const char* p, size_t lp) {
    ms->L = L;
    ms->depth = kMaxDepth;
    ms->srcInit = s;
    ms->srcEnd = s + ls;
    ms->patEnd = p + lp;
    ms->level = 0;
    ms->stepsToStopCheck = kStepsBetweenStopChecks;
}

// Drops captures left by the attempt before. stepsToStopCheck is not reset, so that many short
// attempts still add up to a stop check.
void resetState(MatchState* ms) {
    ms->level = 0;
    ms->depth = kMaxDepth;
}

bool hasNoSpecials(const char* p, size_t lp) {
    // strchr also finds the zero that ends kSpecials, so a zero byte in the pattern has to be
    // ruled out separately.
    for (size_t i = 0; i < lp; ++i)
        if (std::strchr(kSpecials, p[i]) && p[i] != '\0')
            return false;
    return true;
}

// A long text found in a longer one costs up to the product of their lengths.
const char* findBytes(MatchState* ms, const char* s, size_t ls, const char* p, size_t lp) {
    if (lp == 0)
        return s;
    // Must come before the subtraction below, which is unsigned and would wrap.
    if (lp > ls)
        return nullptr;
    for (const char* limit = s + (ls - lp); s <= limit; ++s) {
        countStep(ms);
        if (std::memcmp(s, p, lp) == 0)
            return s;
    }
    return nullptr;
}

int findOrMatch(lua_State* L, bool find) {
    size_t ls = 0, lp = 0;
    const char* s = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    int32_t init = static_cast<int32_t>(luaL_optinteger(L, 3, 1));
    size_t start;
    if (init == 0) {
        start = 0;
    } else {
        start = script::utf8_text::characterPlace(s, ls, init);
        if (start == script::utf8_text::kNoPlace) {
            // A positive index with no place in the text gives nil, even for an empty pattern.
            if (init > 0) {
                lua_pushnil(L);
                return 1;
            }
            start = 0;  // counted back past the first character
        }
    }
    MatchState ms;
    prepareState(&ms, L, s, ls, p, lp);
    // A true fourth argument asks for the plain search even when the pattern has special
    // characters.
    if (find && (lua_toboolean(L, 4) || hasNoSpecials(p, lp))) {
        const char* hit = findBytes(&ms, s + start, ls - start, p, lp);
        if (!hit) {
            lua_pushnil(L);
            return 1;
        }
        lua_pushinteger(L, characterIndexOf(&ms, hit));
        // The end is the index of the last matched character, so an empty match returns an end one
        // below its start.
        lua_pushinteger(L, characterIndexOf(&ms, hit + lp) - 1);
        return 2;
    }
    bool anchor = lp > 0 && *p == '^';
    // The "^" is dropped here because doMatch would treat it as a plain character.
    if (anchor) {
        ++p;
        --lp;
    }
    const char* s1 = s + start;
    for (;;) {
        resetState(&ms);
        const char* e = doMatch(&ms, s1, p);
        if (e) {
            if (!find)
                return pushCaptures(&ms, s1, e, true);
            lua_pushinteger(L, characterIndexOf(&ms, s1));
            lua_pushinteger(L, characterIndexOf(&ms, e) - 1);
            // Without captures nothing more is pushed, so the null pointers are not read.
            return pushCaptures(&ms, nullptr, nullptr, false) + 2;
        }
        // Tested after the attempt, so that an empty match at the very end of the subject is still
        // found.
        if (anchor || s1 >= ms.srcEnd)
            break;
        s1 = s + script::utf8_text::nextLead(s, ls, static_cast<size_t>(s1 - s));
    }
    lua_pushnil(L);
    return 1;
}

// Upvalues: subject, pattern, byte offset of the next attempt (past the end when done).
int gmatchStep(lua_State* L) {
    size_t ls = 0, lp = 0;
    // The upvalues keep both strings alive, so these pointers stay valid for the whole step.
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char* p = lua_tolstring(L, lua_upvalueindex(2), &lp);
    lua_Integer offset = lua_tointeger(L, lua_upvalueindex(3));
    MatchState ms;
    prepareState(&ms, L, s, ls, p, lp);
    for (size_t at = static_cast<size_t>(offset); at <= ls; at = script::utf8_text::nextLead(s, ls, at)) {
        resetState(&ms);
        const char* e = doMatch(&ms, s + at, p);
        if (!e) {
            if (at >= ls)
                break;
            continue;
        }
        size_t end = static_cast<size_t>(e - s);
        // For "x*" on "ab" there are empty matches at offsets 0, 1 and 2; the last stores 3, past
        // the end, and the next call tries nothing.
        size_t nextOffset = end;
        if (end == at)  // an empty match: go on at the character after it
            nextOffset = at < ls ? script::utf8_text::nextLead(s, ls, at) : ls + 1;
        lua_pushinteger(L, static_cast<lua_Integer>(nextOffset));
        lua_replace(L, lua_upvalueindex(3));
        return pushCaptures(&ms, s + at, e, true);
    }
    lua_pushinteger(L, static_cast<lua_Integer>(ls) + 1);
    lua_replace(L, lua_upvalueindex(3));
    return 0;
}

void appendCharacter(MatchState* ms, std::string& out, const char*& p, const char* end) {
    uint32_t c = 0;
    const char* next = script::utf8_text::decode(p, end, c);
    if (!next)
        fail(ms, "invalid UTF-8 code");
    script::utf8_text::append(out, c);
    p = next;
}

// Expands the replacement string: %0 is the whole match, %1 to %9 are captures and %% is a percent
// sign; another character after the escape raises an error.
void appendReplacementText(MatchState* ms, std::string& out, const char* s, const char* e) {
    size_t lr = 0;
    const char* r = lua_tolstring(ms->L, 3, &lr);
    const char* end = r + lr;
    while (r < end) {
        uint32_t c = 0;
        const char* next = script::utf8_text::decode(r, end, c);
        if (!next)
            fail(ms, "invalid UTF-8 code");
        if (c != static_cast<uint32_t>(kEscape)) {
            script::utf8_text::append(out, c);
            r = next;
            continue;
        }
        r = next;
        uint32_t d = 0;
        if (r < end) {
            next = script::utf8_text::decode(r, end, d);
            if (!next)
                fail(ms, "invalid UTF-8 code");
        }
        if (r < end && script::unicode::contains(script::unicode::kDigit, d)) {
            if (d == '0') {
                out.append(s, static_cast<size_t>(e - s));
            } else if (d >= '1' && d <= '9') {
                pushOneCapture(ms, static_cast<int>(d - '1'), s, e);
                size_t len = 0;
                // A position capture is an integer, so luaL_tolstring makes its text. That is
                // pushed as a second value, hence the pop of two.
                const char* text = luaL_tolstring(ms->L, -1, &len);
                out.append(text, len);
                lua_pop(ms->L, 2);
            } else {
                fail(ms, "invalid capture index");
            }
            r = next;
        } else if (r < end && d == static_cast<uint32_t>(kEscape)) {
            out.push_back(kEscape);
            r = next;
        } else {
            luaL_error(ms->L, "invalid use of '%c' in replacement string", kEscape);
        }
    }
}

// Leaves the stack as it found it, since gsub calls it once per match with the arguments at fixed
// indexes. A function gets all captures, while a table is looked up by the first one, or by the
// whole match if there are none.
void appendReplacement(MatchState* ms, std::string& out, const char* s, const char* e, int replType) {
    lua_State* L = ms->L;
    if (replType == LUA_TSTRING || replType == LUA_TNUMBER) {
        appendReplacementText(ms, out, s, e);
        return;
    }
    if (replType == LUA_TFUNCTION) {
        lua_pushvalue(L, 3);
        int n = pushCaptures(ms, s, e, true);
        lua_call(L, n, 1);
    } else {
        pushOneCapture(ms, 0, s, e);
        lua_gettable(L, 3);
    }
    if (!lua_toboolean(L, -1)) {
        lua_pop(L, 1);
        out.append(s, static_cast<size_t>(e - s));  // keep the matched text
        return;
    }
    // lua_isstring accepts numbers too, which lua_tolstring then converts.
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    size_t len = 0;
    const char* text = lua_tolstring(L, -1, &len);
    out.append(text, len);
    lua_pop(L, 1);
}

}  // namespace

int find(lua_State* L) { return findOrMatch(L, true); }

int match(lua_State* L) { return findOrMatch(L, false); }

int gmatch(lua_State* L) {
    // A number argument is converted to a string in place, so the closure holds strings in its
    // first two upvalues.
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, gmatchStep, 3);
    return 1;
}

// Each round tries a match at src and appends its replacement, then moves past the match or, if it
// was empty or missing, copies one character. So src advances in each round or the loop ends.
int gsub(lua_State* L) {
    size_t ls = 0, lp = 0;
    const char* src = luaL_checklstring(L, 1, &ls);
    const char* p = luaL_checklstring(L, 2, &lp);
    int replType = lua_type(L, 3);
    // The default is enough for the largest number of matches: "x*" on "abc" matches before each
    // character and at the end, 4 times, which is ls + 1.
    lua_Integer maxReplacements = luaL_optinteger(L, 4, static_cast<lua_Integer>(ls) + 1);
    luaL_argexpected(L,
                     replType == LUA_TNUMBER || replType == LUA_TSTRING || replType == LUA_TFUNCTION ||
                         replType == LUA_TTABLE,
                     3, "string/function/table");
    if (maxReplacements <= 0) {
        lua_settop(L, 1);
        lua_pushinteger(L, 0);
        return 2;
    }
    bool anchor = lp > 0 && *p == '^';
    if (anchor) {
        ++p;
        --lp;
    }
    MatchState ms;
    prepareState(&ms, L, src, ls, p, lp);
    // Lives across calls that may raise a Lua error; as that is thrown as an exception, the
    // destructor still runs.
    std::string out;
    lua_Integer count = 0;
    while (count < maxReplacements) {
        resetState(&ms);
        const char* e = doMatch(&ms, src, p);
        if (e) {
            ++count;
            appendReplacement(&ms, out, src, e, replType);
        }
        if (e && e > src)
            src = e;
        else if (src < ms.srcEnd)
            appendCharacter(&ms, out, src, ms.srcEnd);
        else
            break;
        if (anchor)
            break;
    }
    // Adds the tail that remains when the limit or an anchor ended the loop early.
    out.append(src, static_cast<size_t>(ms.srcEnd - src));
    lua_pushlstring(L, out.data(), out.size());
    lua_pushinteger(L, count);
    return 2;
}

}  // namespace utf8_pattern
