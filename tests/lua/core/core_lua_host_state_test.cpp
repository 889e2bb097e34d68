// The oxy functions that read the host's state: the parameter store, the
// logger, the sleep hook of the world, the frame rate the host hands over,
// and what they read from the engine and the bundle.
#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>

#include "base/logging.h"
#include "base/vek_params.h"
#include "engine/core/engine_time.h"
#include "tests/base/params_test_support.h"
#include "lua/core/core_lua_host.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"
#include "tests/support/lua_script_test.h"

namespace {

// Redirects std::cout for as long as it lives. The destructor must put the old buffer back, or
// std::cout would go on writing into a destroyed one.
class CoutCapture {
public:
    CoutCapture() : _old(std::cout.rdbuf(_buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(_old); }
    std::string text() const { return _buffer.str(); }

private:
    // Must stay declared before _old, whose initializer already uses this stream's buffer.
    std::stringstream _buffer;
    std::streambuf* _old;
};

std::shared_ptr<luaUnit::LuaContext> makeWorld() { return luaUnit::testing::makeHeadlessWorld("/nonexistent"); }

// Makes a small store current for each test. Tear-down takes it away again, because the tests
// without parameters rely on there being none.
class WithParameters : public testing::Test {
protected:
    void SetUp() override {
        store = std::make_shared<base::VekParams>();
        // The chunk's globals become the parameters; ver_type is what oxy.getVersion later reports
        // as systemType. If the chunk fails, set-up ends before the store becomes current.
        ASSERT_TRUE(store->runChunk(
            "num = 0.1 count = 7 txt = 'abc' flag = false tbl = {a = {b = 'deep', n = 2.5}} ver_type = 5"));
        base::VekParams::setCurrent(store);
    }
    void TearDown() override { base::VekParams::setCurrent(nullptr); }

    std::shared_ptr<base::VekParams> store;
};

TEST_F(WithParameters, GetParameterGivesEachKindAsTheStoreHoldsIt) {
    // 7 and 2.5 are exact in single precision and compare directly, while 0.1 is not and needs a
    // tolerance. Tables, missing names, a step into a string and the empty path must all give one
    // nil.
    auto world = makeWorld();
    world->runString(R"(
        local number = oxy.getParameter("num")
        -- single precision, widened again: not the double 0.1
        assert(number ~= 0.1 and math.abs(number - 0.100000001490116) < 1e-15, number)
        assert(oxy.getParameter("count") == 7)
        assert(oxy.getParameter("txt") == "abc")
        assert(oxy.getParameter("flag") == false)
        assert(oxy.getParameter("tbl.a.b") == "deep")
        assert(oxy.getParameter("tbl.a.n") == 2.5)
        -- nil, one value, as from a getter: a call around it gets nil
        for _, path in ipairs({"tbl", "tbl.a", "missing", "tbl.missing", "txt.x", ""}) do
            assert(select("#", oxy.getParameter(path)) == 1 and oxy.getParameter(path) == nil, path)
            assert(math.tointeger(oxy.getParameter(path)) == nil, path)
        end
        expect_error(function() oxy.getParameter() end, "bad argument #1")
    )");
}

// Key material is for the services that use it: scripts never see it, by
// its name or by any path that reaches the globals table (every path is
// walked from there, and the globals table is also _G and package.loaded._G).
TEST_F(WithParameters, GetParameterHidesTheKeySettingsWhateverPathReachesThem) {
    // Every hidden name gets a value, so a nil further down cannot simply mean that the setting is
    // absent. The alias adds one more way to the globals table.
    ASSERT_TRUE(store->runChunk(R"(
        for _, name in ipairs({"backoffice_cipher", "slot_file_key", "board_packet_key", "board_ram_key",
                               "kiosk_cipher", "sealed_file_key", "net_link_key", "rfid_key",
                               "remote_config_cipher"}) do
            _G[name] = "5EC2E7 " .. name
        end
        alias = {globals = _G}
    )"));
    auto world = makeWorld();
    // Each route is first tried with txt. That proves the route reaches the globals, so the nil
    // for a key comes from hiding and not from a broken path. The list of names repeats the one
    // above, and a new key belongs in both.
    world->runString(R"(
        local routes = {"", "_G.", "_G._G.", "package.loaded._G.", "_G.package.loaded._G.", "alias.globals."}
        for _, route in ipairs(routes) do
            assert(oxy.getParameter(route .. "txt") == "abc", route)
            for _, name in ipairs({"backoffice_cipher", "slot_file_key", "board_packet_key", "board_ram_key",
                                   "kiosk_cipher", "sealed_file_key", "net_link_key", "rfid_key",
                                   "remote_config_cipher"}) do
                assert(select("#", oxy.getParameter(route .. name)) == 1 and oxy.getParameter(route .. name) == nil,
                       route .. name)
            end
        end
    )");
}

TEST_F(WithParameters, VersionAndWindowModeComeFromTheStore) {
    // Fullscreen first, then borderless, the order in which oxy.isInitFullscreen returns them.
    store->setWindowMode(true, false);
    auto world = makeWorld();
    // The build number is a literal here and has to change together with the one oxy.getVersion
    // returns.
    world->runString(R"(
        local build, info = oxy.getVersion()
        assert(build == 138 and info.systemType == 5)
        local full, borderless = oxy.isInitFullscreen()
        assert(full == true and borderless == false)
    )");
}

// With no current store each reader still answers: systemType falls back to 1, both window flags
// to false and the data URL to an empty text.
TEST(WithoutParameters, StoreReadersGiveTheirDefaults) {
    auto world = makeWorld();
    world->runString(R"(
        assert(select("#", oxy.getParameter("num")) == 1 and oxy.getParameter("num") == nil)
        local _, info = oxy.getVersion()
        assert(info.systemType == 1)
        local full, borderless = oxy.isInitFullscreen()
        assert(full == false and borderless == false)
        assert(oxy.getDataUrl() == "")
    )");
}

TEST(OxyLog, WritesTheTextUpToTheFirstValueWithoutText) {
    base::logging::setUp();
    auto world = makeWorld();
    struct Case {
        const char* call;
        const char* message;
    };
    // Numbers count as text but nil, booleans and tables do not, and everything from the first
    // such value on is dropped. A zero byte cuts only its own argument, so the exclamation mark
    // still follows. A table in first place still writes a line, with an empty message.
    const Case cases[] = {
        {R"(oxy.log("a", 1, nil, "b"))", "a1"},
        {R"(oxy.log("x", 2.5, "y", true, "z"))", "x2.5y"},
        {R"(oxy.log("cut\0off", "!"))", "cut!"},
        {R"(oxy.log({}, "never"))", ""},
    };
    for (const Case& c : cases) {
        // Created anew for each case, so the text holds that call's output alone.
        CoutCapture capture;
        world->runString(c.call);
        // regex_match covers the whole capture, so a second line would fail the test. The message
        // becomes part of the pattern: a new case with a bracket or a plus sign must escape it.
        const std::regex line(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3};INFO;)" + std::string(c.message) + "\n");
        EXPECT_TRUE(std::regex_match(capture.text(), line)) << c.call << " wrote '" << capture.text() << "'";
    }
}

TEST(OxySleep, CallsTheWorldsSleepHookWhoseErrorEndsTheScript) {
    auto world = makeWorld();
    int calls = 0;
    // Throws on the third call, which is the one the script makes inside pcall. The exception
    // reaches Lua as an error whose message is the bare text, with no position in front.
    world->sleepHook = [&calls] {
        if (++calls == 3)
            throw std::runtime_error("script stopped");
    };
    world->runString(R"(
        oxy.sleep()
        oxy.sleep(1)
        local ok, message = pcall(oxy.sleep, 1)
        assert(not ok and message == "script stopped", tostring(message))
    )");
    // One hook call for each oxy.sleep, with or without an argument.
    EXPECT_EQ(calls, 3);
}

TEST(HostValues, TheHostsAndTheEnginesValuesReachTheScripts) {
    lua::core::CoreLuaHost host;
    host.fps = [] { return 59; };
    lua::core::setCoreLuaHost(std::move(host));
    // An engine time beyond 32 bits, which no tick counter of this run shows.
    engine::advanceTimeMS(0);
    // Two steps, because each has to fit 32 bits: together they add 7,000,000,000 ms, past the
    // 4,294,967,296 that 32 bits can count.
    engine::advanceTimeMS(4000000000u);
    engine::advanceTimeMS(3000000000u);
    // Compared for equality in the script, so nothing may advance the engine's time between this
    // read and that one.
    const int64_t now = engine::getTimeMS64();
    ASSERT_GT(now, int64_t(1) << 32);
    auto store = std::make_shared<base::VekParams>(params_test::testSettings());
    // The trailing slash is there on purpose: oxy.getDataUrl must give the address without it.
    ASSERT_TRUE(store->runChunk(R"(t_location = "http://data.example/base/")"));
    base::VekParams::setCurrent(store);
    auto world = makeWorld();
    world->runString("assert(oxy.getTimeMS() == " + std::to_string(now) + R"(, oxy.getTimeMS())
        assert(oxy.getFPS() == 59)
        assert(oxy.getDataUrl() == "http://data.example/base", oxy.getDataUrl())
        -- The engine knows no device name on this platform: the field is left out.
        local _, info = oxy.getVersion()
        assert(info.deviceName == nil)
    )");
    // The store and the host are process-wide, so both are emptied; later tests would otherwise
    // still see this store and a frame rate of 59.
    base::VekParams::setCurrent(nullptr);
    lua::core::setCoreLuaHost({});
}

}  // namespace
