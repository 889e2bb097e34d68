// The Lua value serialiser through a real Lua state: what comes back, with
// which number subtypes, and how unsupported values and damaged input end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "lua/script/lua_ref_serializer.h"
#include "lua/script/lua_serializer.h"
#include "script/tree_codec.h"
#include "tests/script/lua_test_state.h"

namespace {

using script_test::bytes;
using script_test::hex;
using script_test::LuaTestState;

// The helpers expect an empty Lua stack at entry and leave it empty again. A value goes from a
// chunk onto the stack, through the writer into a byte string and through the reader back onto the
// stack, where a second chunk inspects it. Checking inside Lua is what makes number subtypes and
// table identity visible.
class LuaSerializer : public ::testing::Test {
protected:
    // Writes the chunk's result (lenient or not), reads it back and runs the
    // check chunk with the read value as `...`, returning its result.
    std::string roundTrip(const std::string& chunk, const std::string& check, bool lenient = false) {
        lua.push(chunk);
        const std::string message = qm2::serializeLua(lua, -1, lenient);
        // The source value is gone before reading starts, so whatever sharing the check finds must
        // have come out of the message.
        lua_pop(lua.get(), 1);
        qm2::unserializeLuaPush(lua, message);
        // apply() also takes the value off the stack, so the depth check after it catches a reader
        // that pushed too much or a writer that left something behind.
        const std::string result = lua.apply(check);
        EXPECT_EQ(lua_gettop(lua.get()), 0);
        return result;
    }

    // Returns the text of the std::logic_error thrown by the writer, or "no error" when it
    // finishes. An exception of another kind is not caught here and fails the test.
    std::string writeError(const std::string& chunk, bool lenient) {
        lua.push(chunk);
        std::string result = "no error";
        try {
            qm2::serializeLua(lua, -1, lenient);
        } catch (const std::logic_error& error) {
            result = error.what();
        }
        EXPECT_EQ(lua_gettop(lua.get()), 1);  // the writer leaves the stack as it was
        lua_pop(lua.get(), 1);
        return result;
    }

    LuaTestState lua;
};

// Whole numbers from -25 to 150 come back as integers even if they started as floats: 2.0 returns
// as 2, and -0.0 loses its sign. Beyond that range a number travels as a double, so the integer
// 151 returns as 151.0.
TEST_F(LuaSerializer, NumbersKeepTheirSubtypeOnlyInTheOneByteForms) {
    // 150/151 and -25/-26 straddle the two ends of the range. 2^53 + 1 is float arithmetic in Lua,
    // so it has already rounded to 2^53 before the writer sees it, and tostring() shortens the
    // long values to 14 significant digits.
    const std::pair<const char*, const char*> cases[] = {
        {"return 150", "integer 150"},
        {"return 151", "float 151.0"},
        {"return -25", "integer -25"},
        {"return -26", "float -26.0"},
        {"return 0", "integer 0"},
        {"return -0.0", "integer 0"},
        {"return 2.0", "integer 2"},
        {"return 0.1", "float 0.1"},
        {"return math.maxinteger", "float 9.2233720368548e+18"},
        {"return math.mininteger", "float -9.2233720368548e+18"},
        {"return 2^53 + 1", "float 9.007199254741e+15"},
        {"return math.huge", "float inf"},
        {"return -math.huge", "float -inf"},
    };
    for (const auto& [chunk, expected] : cases)
        EXPECT_EQ(roundTrip(chunk, "local v = ... return math.type(v) .. ' ' .. tostring(v)"), expected) << chunk;
    // NaN is the one value that differs from itself, which avoids depending on how the platform
    // prints it.
    EXPECT_EQ(roundTrip("return 0/0", "local v = ... return tostring(v ~= v)"), "true");
    // The integer 2^53 + 1 is written as the double 2^53.
    EXPECT_EQ(roundTrip("return math.tointeger(2^53) + 1", "local v = ... return string.format('%.0f', v)"),
              "9007199254740992");
}

TEST_F(LuaSerializer, SequencesAndKeysComeBackEqual) {
    EXPECT_EQ(roundTrip("return {1, 2, 3}",
                        "local t = ... local s = '' for k, v in ipairs(t) do s = s .. math.type(k) .. k .. '=' .. v "
                        ".. ' ' end return s .. #t"),
              "integer1=1 integer2=2 integer3=3 3");
    lua.push("return {[0] = 'z', 'a'}");
    // The run starting at index 1 comes first, with 'a' as 28 61. Then 26 switches to key and
    // value pairs, where the key 0 is 04 and 'z' is 28 7A, and 20 closes the table. Index 0 is
    // thus an ordinary key and no part of the run.
    EXPECT_EQ(hex(qm2::serializeLua(lua, -1, false)), "25 28 61 26 04 28 7A 20");
    lua_pop(lua.get(), 1);
    EXPECT_EQ(roundTrip("return {[0] = 'z', 'a'}", "local t = ... return t[0] .. t[1]"), "za");
    EXPECT_EQ(roundTrip("return {[1.5] = 'f', [-3] = 'n', [true] = 'b', s = 's'}",
                        "local t = ... return t[1.5] .. t[-3] .. t[true] .. t.s"),
              "fnbs");
    // The hole must keep its place: if it were skipped, 'z' would move down to index 2.
    EXPECT_EQ(roundTrip("return {'x', nil, 'z'}", "local t = ... return tostring(t[2]) .. t[3]"), "nilz");
}

TEST_F(LuaSerializer, SharedAndCyclicTablesKeepTheirIdentity) {
    // Without metatables, == on tables compares identity, so two separate copies with equal
    // contents would give false.
    EXPECT_EQ(roundTrip("local t = {v = 1} return {a = t, b = t}",
                        "local t = ... return tostring(t.a == t.b and t.a.v == 1)"),
              "true");
    // To resolve the inner reference, the reader has to know the table before it has finished
    // reading the contents.
    EXPECT_EQ(roundTrip("local t = {} t.me = t return t", "local t = ... return tostring(t.me == t)"), "true");
    EXPECT_EQ(roundTrip("local a, b = {}, {} a.b = b b.a = a return {a, b}",
                        "local t = ... return tostring(t[1].b == t[2] and t[2].a == t[1])"),
              "true");
    // A table used as a key is written as a table, and a reference when it is seen again.
    EXPECT_EQ(roundTrip("local k = {1} return {[k] = k}",
                        "local t = ... local k, v = next(t) return tostring(k == v and k[1] == 1)"),
              "true");
}

TEST_F(LuaSerializer, MetatablesAreNotWrittenAndContentsAreReadRaw) {
    // Both metamethods are traps. __index would turn t.b into 'meta', and __pairs would raise an
    // error if the writer walked the table with pairs().
    EXPECT_EQ(roundTrip("return setmetatable({a = 1}, {__index = function() return 'meta' end, __pairs = error})",
                        "local t = ... return tostring(getmetatable(t)) .. ' ' .. t.a .. ' ' .. tostring(t.b)"),
              "nil 1 nil");
}

TEST_F(LuaSerializer, StringsKeepEveryByte) {
    // The expected text is three numbers run together: length 5, byte 0 at position 2 and byte 255
    // at position 5.
    EXPECT_EQ(roundTrip("return 'a\\0b\\0\\255'", "local s = ... return #s .. s:byte(2) .. s:byte(5)"), "50255");
    // 70000 does not fit in 16 bits; a length cut to that size would come back as 4464.
    EXPECT_EQ(roundTrip("return string.rep('\\0', 70000)", "local s = ... return #s"), "70000");
}

TEST_F(LuaSerializer, UnsupportedValuesByMode) {
    // Lenient: nil in place of the value, except inside the array run.
    lua.push("return {x = print}");
    // The key 'x' is still written, with 01 for nil where the function was. Reading that pair
    // stores nothing, so the table in the next check is empty.
    EXPECT_EQ(hex(qm2::serializeLua(lua, -1, true)), "1F 28 78 01 20");
    lua_pop(lua.get(), 1);
    EXPECT_EQ(roundTrip("return {x = print}", "local t = ... return tostring(next(t))", true), "nil");
    // A function used as a key becomes nil too, and the reader drops that pair together with its
    // value 1, leaving y alone.
    EXPECT_EQ(roundTrip("return {[print] = 1, y = 2}", "local t = ... return tostring(next(t)) .. t.y", true), "y2");

    const std::string unsupported = "serialize: structure contains unsupported data types";
    EXPECT_EQ(writeError("return {x = print}", false), unsupported);
    EXPECT_EQ(writeError("return {print}", true), unsupported);
    EXPECT_EQ(writeError("return {print}", false), unsupported);
    // A table inside the array run is written strictly too.
    EXPECT_EQ(writeError("return {{x = print}}", true), unsupported);
    EXPECT_EQ(writeError("return coroutine.create(print)", false), unsupported);
    EXPECT_EQ(writeError("return io.stdout", false), unsupported);
    // Leniency carries down through keyed tables, in contrast to the array run above.
    EXPECT_EQ(writeError("return {x = {y = print}}", true), "no error");
}

TEST_F(LuaSerializer, NoValueAndNil) {
    // An index one above the top holds no value at all, which Lua tells apart from nil. The
    // lenient writer treats it as nil and the strict one refuses it, while a real nil is accepted
    // in both modes.
    const int above = lua_gettop(lua.get()) + 1;
    EXPECT_EQ(hex(qm2::serializeLua(lua, above, true)), "01");
    EXPECT_THROW(qm2::serializeLua(lua, above, false), std::logic_error);
    lua_pushnil(lua.get());
    EXPECT_EQ(hex(qm2::serializeLua(lua, -1, false)), "01");
    EXPECT_EQ(hex(qm2::serializeLua(lua, -1, true)), "01");
    lua_pop(lua.get(), 1);
}

TEST_F(LuaSerializer, OtherKeysKeepTheEnumerationOrderAfterEverythingElse) {
    lua.push("return {[{}] = 1, [{}] = 2, [true] = 3, z = 4}");
    const std::string message = hex(qm2::serializeLua(lua, -1, false));
    // The table keys in the order in which the table itself enumerates them.
    const std::string order = lua.apply(
        "local s = '' for k, v in next, ... do if type(k) == 'table' then s = s .. ' 27 6' .. (4 + v) end end return s");
    // The string key and the boolean key precede the table keys. Table keys hash by address, so
    // their order can change between runs and has to be taken from the table itself. An empty
    // table is 27, and its value 1 or 2 is 65 or 66, hence the digit 6 followed by 4 + v.
    EXPECT_EQ(message, "1F 28 7A 68 02 67" + order + " 20");
}

TEST_F(LuaSerializer, ArrayObjectsOfTheTreeCodecReadAsSequences) {
    // Here the tree codec is the writer, so the test ties the two codecs to one format. The empty
    // element in the middle must still take up index 2.
    qm2::tree_var_t vector(qm2::makeVector());
    vector.push_back(qm2::tree_var_t(1));
    vector.push_back(qm2::tree_var_t());
    vector.push_back(qm2::tree_var_t("a"));
    qm2::unserializeLuaPush(lua, qm2::serialize(vector));
    EXPECT_EQ(lua.apply("local t = ... return t[1] .. tostring(t[2]) .. t[3]"), "1nila");
    qm2::unserializeLuaPush(lua, bytes("58"));
    EXPECT_EQ(lua.apply("local t = ... return type(t) .. tostring(next(t))"), "tablenil");
    qm2::unserializeLuaPush(lua, bytes("3B 65 66 20"));  // array part from 0
    EXPECT_EQ(lua.apply("local t = ... return t[0] .. t[1]"), "12");
}

TEST_F(LuaSerializer, KeysThatATableCannotHoldAreDropped) {
    // nil keys (as a lenient writer leaves them) and NaN keys from damaged input.
    qm2::unserializeLuaPush(lua, bytes("1F 01 65 28 78 66 20"));
    EXPECT_EQ(lua.apply("local t = ... local k, v = next(t) return k .. v .. tostring(next(t, k))"), "x2nil");
    // The eight bytes after 15 are a little-endian double, 7FF8000000000000, which is a NaN. Lua
    // raises an error when a NaN is assigned as a key, so the pair has to be left out. The second
    // pair, with 00 as its key, disappears too.
    qm2::unserializeLuaPush(lua, bytes("1F 15 00 00 00 00 00 00 F8 7F 65 00 66 20"));
    EXPECT_EQ(lua.apply("local t = ... return tostring(next(t))"), "nil");
    // This NaN has its sign bit set and stands in the keyed part after an array run; the run's own
    // element must survive.
    qm2::unserializeLuaPush(lua, bytes("25 65 26 15 00 00 00 00 00 00 F8 FF 65 20"));
    EXPECT_EQ(lua.apply("local t = ... return t[1] .. tostring(next(t, 1))"), "1nil");
}

TEST_F(LuaSerializer, NestingIsBoundedBothWays) {
    // Leaves a table on the stack whose depth counts the innermost empty table, so 3 gives {{{}}}.
    // The chunk yields a function because the depth has to be passed in as an argument.
    const auto nested = [&](int depth) {
        lua.push("return function(depth) local t = {} for i = 2, depth do t = {t} end return t end");
        lua_pushinteger(lua.get(), depth);
        lua_call(lua.get(), 1, 1);
    };
    nested(200);
    const std::string deepest = qm2::serializeLua(lua, -1, false);
    lua_pop(lua.get(), 1);
    qm2::unserializeLuaPush(lua, deepest);
    // n starts at 1 for the outer table and grows with each step down until next() finds nothing,
    // so it equals the depth that was built.
    EXPECT_EQ(lua.apply("local t, n = ..., 1 while next(t) do t, n = t[1], n + 1 end return n"), "200");

    // 200 levels is the last depth accepted, and one more must end in an exception. The table is
    // still on the stack afterwards and is popped below.
    nested(201);
    try {
        qm2::serializeLua(lua, -1, false);
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "serialize: structure nested too deeply");
    }
    lua_pop(lua.get(), 1);
    // A long chain of shared references is not nesting.
    EXPECT_EQ(roundTrip("local t = {} local all = {} for i = 1, 1000 do all[i] = t end return all",
                        "local all = ... return tostring(all[1] == all[1000])"),
              "true");
}

TEST_F(LuaSerializer, FailedReadsLeaveTheStackAsItWas) {
    // The 7 is a marker: it must still be on top, and alone, after each failed read.
    lua_pushinteger(lua.get(), 7);
    // The first input ends before the closing 20, and the last one fails with three arrays open,
    // so partly built tables must be cleared from the stack. Damaged input gives
    // std::runtime_error, unlike the writer's std::logic_error.
    for (const char* damaged : {"25 65 66", "1F 28 61 1B 00", "25 25 25 21 09"}) {
        EXPECT_THROW(qm2::unserializeLuaPush(lua, bytes(damaged)), std::runtime_error) << damaged;
        EXPECT_EQ(lua_gettop(lua.get()), 1);
        EXPECT_EQ(lua_tointeger(lua.get(), -1), 7);
    }
    lua_pop(lua.get(), 1);
}

TEST_F(LuaSerializer, ReportsEndPositionAndTag) {
    // Two values back to back: the table {1} in bytes 0 to 2 and the string "hi" in bytes 3 to 5.
    const std::string message = bytes("25 65 20 29 68 69");
    size_t pos = 0;
    uint8_t tag = 0;
    qm2::unserializeLuaPush(lua, message, pos, tag);
    EXPECT_EQ(pos, 3u);
    EXPECT_EQ(tag, 0x25);
    lua_pop(lua.get(), 1);
    // pos is both input and output, so the second read carries on at 3, where the first one
    // stopped.
    qm2::unserializeLuaPush(lua, message, pos, tag);
    EXPECT_EQ(pos, 6u);
    EXPECT_STREQ(lua_tostring(lua.get(), -1), "hi");
    lua_pop(lua.get(), 1);
}

TEST_F(LuaSerializer, ReferencesOfTheBindingKit) {
    lua.push("return {1, x = 'y'}");
    // popFromStack() moves the table off the stack into a reference, so the writer has to push it
    // for itself and clean up again.
    const LuaIntf::LuaRef table = LuaIntf::LuaRef::popFromStack(lua);
    const std::string message = qm2::serializeLua(table, false);
    EXPECT_EQ(hex(message), "25 65 26 28 78 28 79 20");
    EXPECT_EQ(lua_gettop(lua.get()), 0);

    // A default LuaRef refers to nothing and is handled like a missing value: nil when lenient, an
    // error when strict.
    const LuaIntf::LuaRef empty;
    EXPECT_EQ(hex(qm2::serializeLua(empty, true)), "01");
    EXPECT_THROW(qm2::serializeLua(empty, false), std::logic_error);

    size_t pos = 0;
    uint8_t tag = 0;
    const LuaIntf::LuaRef read = qm2::unserializeLua(lua, message, pos, tag);
    EXPECT_EQ(lua_gettop(lua.get()), 0);
    EXPECT_TRUE(read.isTable());
    EXPECT_EQ(pos, message.size());
    read.push();
    EXPECT_EQ(lua.apply("local t = ... return t[1] .. t.x"), "1y");
    // pos still holds the end of the previous message, 8, which lies beyond this one-byte message.
    pos = 0;
    EXPECT_TRUE(qm2::unserializeLua(lua, "\x01", pos, tag).isNil());

    // JSON object keys are strings, so the integer key 1 turns into "1".
    EXPECT_EQ(qm2::toJSON(table, false), R"({"1":1,"x":"y"})");
    EXPECT_EQ(qm2::toJSON(empty, false), "null");
}

// An allocator with a ceiling, so that the state runs out of memory on demand.
struct Budget {
    // Bytes held at the moment, kept up to date by limitedAlloc. The limit can be moved while the
    // state is alive.
    size_t used = 0;
    size_t limit = 0;
};

// Follows the lua_Alloc contract: a null block means a new allocation and a new size of 0 means
// free. The Budget behind ud must outlive the state.
void* limitedAlloc(void* ud, void* block, size_t oldSize, size_t newSize) {
    auto* budget = static_cast<Budget*>(ud);
    // For a new block Lua passes the kind of object in oldSize, not a size, so it must not be
    // counted.
    const size_t old = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        budget->used -= old;
        return nullptr;
    }
    // The ceiling applies to growth alone, since Lua relies on shrinking a block to succeed.
    if (newSize > old && budget->used + (newSize - old) > budget->limit)
        return nullptr;
    void* grown = std::realloc(block, newSize);
    // When a block shrinks, the unsigned difference wraps and the addition wraps back: with 100
    // used, going from 40 to 16 gives 76. If realloc fails, the old block lives on and the count
    // stays.
    if (grown)
        budget->used += newSize - old;
    return grown;
}

TEST(LuaSerializerMemory, RunningOutOfLuaMemoryIsABadAllocNotAnAbort) {
    Budget budget;
    // Generous at first so that the state can be created, then lowered to 64 KiB above what it
    // already uses.
    budget.limit = 1 << 30;
    lua_State* L = lua_newstate(limitedAlloc, &budget);
    ASSERT_NE(L, nullptr);
    budget.limit = budget.used + 64 * 1024;
    // A table of 100000 distinct one-byte-plus strings needs far more than the budget.
    std::string message = "\x56";
    // Each text is padded to 16 bytes, the 10 in hexadecimal after 17. The number in front makes
    // every text different, so Lua cannot share one string among them.
    for (int i = 0; i < 100000; ++i) {
        message += "\x17\x10";
        std::string text = std::to_string(i);
        text.resize(16, '.');
        message += text;
    }
    message += "\x57";
    lua_pushinteger(L, 1);
    // No protected call surrounds this one, so a Lua memory error escaping the reader would end in
    // Lua's panic handling and abort the process.
    EXPECT_THROW(qm2::unserializeLuaPush(L, message), std::bad_alloc);
    EXPECT_EQ(lua_gettop(L), 1);
    // lua_close() still works through limitedAlloc, so the ceiling is raised again before the
    // state is torn down.
    budget.limit = 1 << 30;
    lua_close(L);
}

}  // namespace
