// The parameter store's typed getters, setters, chunks (and the collector
// they run with) and hidden-name getters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/vek_params.h"
#include "params_test_support.h"

namespace {

using params_test::countOf;
using params_test::StdoutCapture;
using params_test::testSettings;

// Values of every kind the getters meet.
constexpr const char* kFixture = R"lua(
    i = 12
    neg = -1
    f3 = 3.0
    f15 = 1.5
    big = (1 << 32) + 5
    bigf = 2.0^32 + 5
    wrap = -(1 << 31) - 1
    huge = 2^70
    nan = 0/0
    inf = math.huge
    s12 = "12"
    s15 = "1.5"
    hex = "0x10"
    sx = "abc"
    sfalse = "false"
    s0 = "0"
    bytes = "a\0b"
    b = false
    bt = true
    zero = 0
    fzero = 0.0
    two = 2
    t = { 1, x = { y = 7 } }
    e = { [""] = { a = 5 } }
    e2 = { [""] = 9 }
    fn = print
    mt = setmetatable({}, { __index = function(_, k) return k .. "!" end })
    bad = setmetatable({}, { __index = function() error("boom in index") end })
    ro = setmetatable({}, { __newindex = function() error("read-only table") end })
)lua";

// Each test gets its own store with the fixture values freshly loaded, so what one test assigns
// cannot reach the next.
class ParamsGetters : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // A fatal failure in SetUp keeps the test body from running against a half-filled store.
        ASSERT_TRUE(params.runChunk(kFixture, &error)) << error;
    }
    base::VekParams params{testSettings()};
};

TEST_F(ParamsGetters, IntegersConvertExactValuesAndCutToLow32Bits) {
    struct Case {
        const char* path;
        int32_t expected;
    };
    // Integers wider than 32 bits keep their low half: 2^32 + 5 gives 5, and -2^31 - 1 wraps round
    // to 2147483647. The float 3.0 and the text "0x10" have exact integer values and convert,
    // while 2^70 is beyond even Lua's 64-bit integers and falls back to the default.
    const Case cases[] = {
        {"absent", 7},  {"i", 12},     {"neg", -1},    {"f3", 3},          {"s12", 12},
        {"hex", 16},    {"big", 5},    {"bigf", 5},    {"wrap", 2147483647}, {"t.x.y", 7},
        // Values without an integer value give the default.
        {"f15", 7},     {"s15", 7},    {"sx", 7},      {"b", 7},           {"t", 7},
        {"huge", 7},    {"nan", 7},    {"inf", 7},     {"fn", 7},
    };
    for (const Case& c : cases) {
        // Unusable values make the store print warnings, which are captured here to keep them out
        // of the test output.
        StdoutCapture quiet;
        EXPECT_EQ(params.getInt(c.path, 7), c.expected) << c.path;
    }
}

TEST_F(ParamsGetters, BooleansUseIntegerNumbersAndLuaTruth) {
    struct Case {
        const char* path;
        bool defaultValue;
        bool expected;
    };
    // Where a value is usable, the default is the opposite of the expected result, so a getter
    // that just returned its default would fail. Numbers are false only at zero, but texts follow
    // Lua truth, where even "0" and "false" are true. 1.5 is tried with both defaults to show that
    // either one is kept.
    const Case cases[] = {
        {"absent", true, true}, {"absent", false, false}, {"b", true, false},     {"bt", false, true},
        {"sfalse", false, true}, {"s0", false, true},     {"zero", true, false},  {"fzero", true, false},
        {"two", false, true},    {"neg", false, true},    {"f3", false, true},    {"t", false, true},
        {"fn", false, true},     {"bigf", false, true},
        // A number without an integer value keeps the default.
        {"f15", false, false},   {"f15", true, true},     {"nan", false, false},
    };
    for (const Case& c : cases) {
        StdoutCapture quiet;
        EXPECT_EQ(params.getBool(c.path, c.defaultValue), c.expected) << c.path << " default " << c.defaultValue;
    }
}

TEST_F(ParamsGetters, BoolOptWritesOnlyWhenPresentAndUsable) {
    struct Case {
        const char* path;
        bool present;
        bool value;  // what the out value holds afterwards; it starts as true
    };
    // A value that exists but cannot be used as a boolean, such as 1.5, is reported like an absent
    // one and leaves the out value alone. For "two" the out value is true before and after, so
    // only the returned flag tells that it was read.
    const Case cases[] = {
        {"absent", false, true}, {"b", true, false}, {"zero", true, false}, {"two", true, true},
        {"f15", false, true},    {"t.1", false, true},
    };
    for (const Case& c : cases) {
        StdoutCapture quiet;
        bool value = true;
        EXPECT_EQ(params.getBoolOpt(c.path, value), c.present) << c.path;
        EXPECT_EQ(value, c.value) << c.path;
    }
}

TEST_F(ParamsGetters, FloatsAcceptNumbersAndNumericTexts) {
    // Both numbers are finite as Lua doubles but lie far outside the range of a float, which ends
    // near 3.4e38, so they come back as infinities.
    ASSERT_TRUE(params.runChunk("toobig = 1e300 toosmall = -1e300"));
    struct Case {
        const char* path;
        float expected;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The finite values have exact binary forms, which is why plain equality is enough.
    const Case cases[] = {
        {"absent", 0.25f}, {"f15", 1.5f},  {"s15", 1.5f}, {"i", 12.0f}, {"hex", 16.0f},
        {"inf", inf},      {"toobig", inf}, {"toosmall", -inf},
        {"sx", 0.25f},     {"b", 0.25f},   {"t", 0.25f},
    };
    for (const Case& c : cases) {
        StdoutCapture quiet;
        EXPECT_EQ(params.getFloat(c.path, 0.25f), c.expected) << c.path;
    }
    // NaN is not equal even to itself, so it cannot go through the table's comparison.
    EXPECT_TRUE(std::isnan(params.getFloat("nan", 0.25f)));
}

TEST_F(ParamsGetters, StringsKeepBytesAndShowNumbersInLuaForm) {
    struct Case {
        const char* path;
        std::string expected;
    };
    // A float keeps its fraction in text form, so 3.0 reads as "3.0" while the integer 12 reads as
    // "12". Booleans, tables and functions are not turned into text and give the default.
    const Case cases[] = {
        {"s12", "12"}, {"i", "12"},     {"f15", "1.5"}, {"f3", "3.0"},     {"sx", "abc"},
        {"bytes", std::string("a\0b", 3)}, {"absent", "dflt"},
        {"b", "dflt"}, {"t", "dflt"},   {"fn", "dflt"},
    };
    for (const Case& c : cases) {
        StdoutCapture quiet;
        EXPECT_EQ(params.getString(c.path, "dflt"), c.expected) << c.path;
    }
    // Reading a number as text does not turn the parameter into a text.
    EXPECT_EQ(params.getType("i"), base::ParamNumber);
}

TEST_F(ParamsGetters, KindsAndPresence) {
    struct Case {
        const char* path;
        base::ParamKind kind;
        bool present;
    };
    // An absent parameter and a table both report ParamOther, so only has() tells them apart. A
    // parameter holding false still counts as present.
    const Case cases[] = {
        {"i", base::ParamNumber, true},     {"f15", base::ParamNumber, true},    {"s12", base::ParamText, true},
        {"b", base::ParamBool, true},       {"bt", base::ParamBool, true},       {"t", base::ParamOther, true},
        {"fn", base::ParamOther, true},     {"absent", base::ParamOther, false}, {"t.x", base::ParamOther, true},
        {"t.x.y", base::ParamNumber, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(params.getType(c.path), c.kind) << c.path;
        EXPECT_EQ(params.has(c.path), c.present) << c.path;
    }
}

TEST_F(ParamsGetters, DottedPathsUseTextKeysAndOrdinaryIndexing) {
    struct Case {
        const char* path;
        std::string expected;
    };
    // Each dot separates two keys, so "e..a" looks up "e", then the empty text, then "a". Whatever
    // stops the walk, be it a nil, a number or a raised error, the caller gets the default and no
    // exception.
    const Case cases[] = {
        {"t.x.y", "7"},
        {"t.1", "dflt"},          // the text key "1", never the integer key 1
        {"missing.x.y", "dflt"},  // stops at the first nil
        {"e..a", "5"},            // an empty component is the empty text key
        {"e2.", "9"},
        {"mt.key", "key!"},       // metamethods apply
        {"t.x.y.z", "dflt"},      // a step through a number
        {"bad.x", "dflt"},        // a metamethod that raises an error
    };
    for (const Case& c : cases) {
        StdoutCapture quiet;
        EXPECT_EQ(params.getString(c.path, "dflt"), c.expected) << c.path;
    }
    // Texts index through their metatable like any Lua value.
    EXPECT_TRUE(params.has("sx.len"));
}

TEST_F(ParamsGetters, UnusableValuesWarnOncePerPathNamingIt) {
    StdoutCapture out;
    // Reading the same path twice must give one warning, which the count below checks.
    params.getInt("f15", 0);
    params.getInt("f15", 0);
    // The error raised by the __index function is caught inside the getter, and its Lua message
    // becomes part of the warning.
    params.getString("bad.x", "");
    const std::string text = out.text();
    EXPECT_EQ(countOf(text, "warning: parameter 'f15' is not an integer"), 1u) << text;
    EXPECT_EQ(countOf(text, "parameter 'bad.x' can't be read"), 1u) << text;
    EXPECT_NE(text.find("boom in index"), std::string::npos) << text;
}

TEST_F(ParamsGetters, SettersAssignThroughExistingTablesOnly) {
    // The length is passed explicitly so that the zero byte and what follows it are stored too.
    EXPECT_TRUE(params.setString("name", std::string_view("x\0y", 3)));
    EXPECT_EQ(params.getString("name"), std::string("x\0y", 3));
    EXPECT_TRUE(params.setBool("flag", false));
    EXPECT_TRUE(params.has("flag"));
    EXPECT_FALSE(params.getBool("flag", true));
    EXPECT_TRUE(params.setFloat("ratio", 0.25f));
    EXPECT_EQ(params.getFloat("ratio", 0), 0.25f);
    // Only the last key may be new: "t.x" is already a table, so "z" can be added to it. The value
    // is stored as the text "3", which getInt then converts.
    EXPECT_TRUE(params.setString("t.x.z", "3"));
    EXPECT_EQ(params.getInt("t.x.z", 0), 3);
    // A setter replaces the old value whatever its kind, here a boolean with a text.
    EXPECT_TRUE(params.setString("b", "now a text"));
    EXPECT_EQ(params.getType("b"), base::ParamText);

    struct Refused {
        const char* path;
        const char* reason;
    };
    // The reason names the path up to the step that failed, so "t.nope.a" blames 't.nope'. The
    // table "ro" does exist, but assignment respects its __newindex, whose error turns into a
    // refusal.
    const Refused refused[] = {
        {"nope.a", "'nope' is not a table"},
        {"t.nope.a", "'t.nope' is not a table"},
        {"i.a", "'i' is not a table"},
        {"ro.a", "read-only table"},
    };
    for (const Refused& r : refused) {
        StdoutCapture out;
        EXPECT_FALSE(params.setString(r.path, "v")) << r.path;
        EXPECT_NE(out.text().find(std::string("error: can't set parameter '") + r.path + "'"), std::string::npos)
            << out.text();
        EXPECT_NE(out.text().find(r.reason), std::string::npos) << out.text();
    }
    // A refused assignment leaves no trace: the missing table is not created, and the number that
    // stood in the way keeps its value.
    EXPECT_FALSE(params.has("nope"));
    EXPECT_EQ(params.getInt("i", 0), 12);
}

TEST_F(ParamsGetters, FailedChunkKeepsWhatItAssignedAndReportsTheError) {
    struct Case {
        std::string chunk;
        const char* message;
    };
    // The chunks fail at three different stages: while running, while compiling, and by being
    // precompiled code, which is refused. The last one needs its explicit length because it ends
    // in a zero byte.
    const Case cases[] = {
        {"before = 1 error('stop here')", "stop here"},
        {"x = ", "unexpected symbol"},
        {std::string("\x1bLua\x54\x00", 6), "binary chunk"},
    };
    for (const Case& c : cases) {
        StdoutCapture quiet;
        std::string error;
        EXPECT_FALSE(params.runChunk(c.chunk, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // The first chunk assigned this before it raised its error, and nothing is rolled back.
    EXPECT_EQ(params.getInt("before", 0), 1);
}

TEST_F(ParamsGetters, ChunksRunWithTheStockInterpretersGenerationalCollector) {
    std::string error;
    // Switching the collector returns the mode that was in force before. The first call therefore
    // records the starting mode, and the second one switches back to generational.
    ASSERT_TRUE(params.runChunk("mode = collectgarbage('incremental') collectgarbage('generational')", &error))
        << error;
    EXPECT_EQ(params.getString("mode", ""), "generational");
}

TEST_F(ParamsGetters, CompileErrorIsLogged) {
    StdoutCapture out;
    // No error string is passed here, and the failure shows up in the log instead.
    EXPECT_FALSE(params.runChunk("x = "));
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the output begins with the text.
    EXPECT_EQ(out.text().rfind("error: load error 1: ", 0), 0u) << out.text();
}

TEST_F(ParamsGetters, SecondStoreHasItsOwnState) {
    base::VekParams other{testSettings()};
    EXPECT_FALSE(other.has("i"));
    other.setString("i", "other");
    EXPECT_EQ(params.getInt("i", 0), 12);
}

// --- hidden-name getters

class HiddenGetters : public ::testing::Test {
protected:
    // A fatal assertion in a helper returns from the helper only, so the calling test still goes
    // on after a failed chunk.
    void run(const char* chunk) {
        std::string error;
        ASSERT_TRUE(params.runChunk(chunk, &error)) << error;
    }
    base::VekParams params{testSettings()};
};

TEST_F(HiddenGetters, LocationDefaultsToTheBuiltInLocalFolder) {
    // Starts as false so that the true below can come only from the call.
    bool local = false;
    EXPECT_EQ(params.getHiddenLocation(false, &local, 0), "default-data");
    EXPECT_TRUE(local);
    // The flag pointer may be null when the caller does not need to know whether the location is
    // local.
    EXPECT_EQ(params.getHiddenLocation(true, nullptr, 0), "default-data/");
    EXPECT_TRUE(params.isLocalMode());
}

TEST_F(HiddenGetters, LocationListStopsAtFirstAbsentIndex) {
    // The plain name is index 0 and the numbered ones follow it. Since "_3" is missing, the list
    // ends after three entries and "_4" is not reached.
    run(R"(t_location = "https://srv.example/base/"
           t_location_1 = "local:/mnt/data"
           t_location_2 = "http://mirror.example"
           t_location_4 = "never read")");
    struct Case {
        unsigned index;
        bool withSlash;
        std::string expected;
        bool local;  // starts as true; stays when the index is beyond the list
    };
    // The slash argument decides the ending whatever the chunk wrote: "base/" loses its slash
    // without it, and the mirror gains one with it. The "local:" prefix is removed and shows up
    // only in the flag. Beyond the list the result is empty, without even a lone slash.
    const Case cases[] = {
        {0, false, "https://srv.example/base", false}, {0, true, "https://srv.example/base/", false},
        {1, false, "/mnt/data", true},                 {2, true, "http://mirror.example/", false},
        {3, true, "", true},                           {4, false, "", true},
    };
    for (const Case& c : cases) {
        bool local = true;
        EXPECT_EQ(params.getHiddenLocation(c.withSlash, &local, c.index), c.expected) << c.index;
        EXPECT_EQ(local, c.local) << c.index;
    }
    // A local folder at index 1 does not put the store in local mode while index 0 is a server.
    EXPECT_FALSE(params.isLocalMode());
}

TEST_F(HiddenGetters, EmptyLocationIsAnOutOfRangeErrorAndCachesNothing) {
    // Once the prefix and the trailing slash are removed, nothing is left of this location, which
    // is an error and not an empty result.
    run(R"(t_location = "local:/")");
    EXPECT_THROW(params.getHiddenLocation(false, nullptr, 0), std::out_of_range);
    run(R"(t_location = "local:/opt/x")");
    EXPECT_EQ(params.getHiddenLocation(false, nullptr, 0), "/opt/x");
}

TEST_F(HiddenGetters, ListsAreCachedUntilAChunkRuns) {
    run(R"(t_location = "one" t_template = "a%s")");
    EXPECT_EQ(params.getHiddenLocation(false, nullptr, 0), "one");
    EXPECT_EQ(params.getServerUrlTemplate(0), "a%s");
    // A setter does not refresh the caches; a chunk does, a failed one does not.
    params.setString("t_location", "set directly");
    EXPECT_EQ(params.getHiddenLocation(false, nullptr, 0), "one");
    run(R"(t_location = "two" t_template = "b%s")");
    EXPECT_EQ(params.getHiddenLocation(false, nullptr, 0), "two");
    EXPECT_EQ(params.getServerUrlTemplate(0), "b%s");
    // The failed chunk did assign "three" before its error, but the cached list is still served,
    // so the getter goes on returning "two".
    EXPECT_FALSE(params.runChunk(R"(t_location = "three" error("no"))"));
    EXPECT_EQ(params.getHiddenLocation(false, nullptr, 0), "two");
}

TEST_F(HiddenGetters, UrlTemplatesAndHiddenTexts) {
    run(R"(t_template = "https://a/%s" t_template_1 = "https://b/%s" t_text_2 = "second")");
    // The template comes back with its %s in place; filling it in is left to the caller.
    EXPECT_EQ(params.getServerUrlTemplate(0), "https://a/%s");
    EXPECT_EQ(params.getServerUrlTemplate(1), "https://b/%s");
    EXPECT_EQ(params.getServerUrlTemplate(5), "");
    // Indexes 0 and 1 are absent, yet index 2 is still found. Unlike the location list, hidden
    // texts do not end at the first gap.
    EXPECT_EQ(params.getHiddenString(0), "");
    EXPECT_EQ(params.getHiddenString(1), "");
    EXPECT_EQ(params.getHiddenString(2), "second");
}

TEST_F(HiddenGetters, WarningsNeverNameAHiddenParameter) {
    // A table and a boolean cannot serve as texts, but the number 5 can and reads as "5".
    run(R"(t_text = {} t_template = false t_location = 5)");
    StdoutCapture out;
    EXPECT_EQ(params.getHiddenString(0), "");
    EXPECT_EQ(params.getServerUrlTemplate(0), "");
    EXPECT_EQ(params.getHiddenLocation(false, nullptr, 0), "5");
    const std::string text = out.text();
    EXPECT_NE(text.find("a hidden parameter is not a text"), std::string::npos) << text;
    // All three names set above begin with "t_", so one search covers them all.
    EXPECT_EQ(text.find("t_"), std::string::npos) << text;
}

TEST(BuiltInSettings, NamesAreDistinctAndTheDefaultLocationIsLocal) {
    const base::ParamsSettings s = base::ParamsSettings::builtIn();
    EXPECT_FALSE(s.locationName.empty());
    // Two settings with the same name would read the same Lua variable, for instance taking a
    // server location for a URL template.
    EXPECT_NE(s.locationName, s.urlTemplateName);
    EXPECT_NE(s.locationName, s.hiddenTextName);
    EXPECT_NE(s.urlTemplateName, s.hiddenTextName);
    ASSERT_EQ(s.localConfigNames.size(), 2u);
    EXPECT_EQ(s.zEndMarker.size(), 4u);
    EXPECT_EQ(s.zCipher.constants.size(), 32u);
    // A store made without settings must be usable at once, with a non-empty local location before
    // any chunk has run.
    base::VekParams params;
    EXPECT_TRUE(params.isLocalMode());
    EXPECT_FALSE(params.getHiddenLocation(false, nullptr, 0).empty());
}

// --- the process-wide lock

TEST(ParamsLock, ConcurrentReadersAndWritersShareOneState) {
    base::VekParams params{testSettings()};
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing it, while the
        // store is shared by reference.
        threads.emplace_back([&params, t] {
            const std::string name = "worker" + std::to_string(t);
            for (int i = 0; i < kRounds; ++i) {
                // Each thread writes only its own parameter, so it must read back exactly the
                // number it has just stored as text.
                params.setString(name, std::to_string(i));
                if (params.getInt(name, -1) != i)
                    ADD_FAILURE() << name << " lost its value at round " << i;
                // The chunk reads, adds and writes back in one run. If two chunks could
                // interleave, both might read the same number and one addition would be lost,
                // leaving the total below 4 * 2000 = 8000.
                params.runChunk("shared = (shared or 0) + 1");
            }
        });
    }
    // All threads have to end before the total is read and before the store they refer to is
    // destroyed.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(params.getInt("shared", 0), kThreads * kRounds);
}

TEST(ParamsCurrent, HoldsTheProcessStore) {
    auto store = std::make_shared<base::VekParams>(testSettings());
    base::VekParams::setCurrent(store);
    EXPECT_EQ(base::VekParams::current(), store);
    // Clearing the process-wide pointer also keeps this test's store from being seen by tests that
    // run later.
    base::VekParams::setCurrent(nullptr);
    EXPECT_EQ(base::VekParams::current(), nullptr);
}

}  // namespace
