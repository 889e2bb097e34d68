// Rows of docs/lua-api.md held to what their calls give: each case names a
// row, a text its "Call → result" or "Errors" cell says, and a chunk that
// makes the call in a main world as the host makes it and fails unless the
// call gives what the row says. These are the rows whose behaviour sets a
// trap a reader would not guess (a value read back changed, an error that is
// a result, an order that is not the declared one).
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "app/all_bindings.h"
#include "engine/core/core_state.h"
#include "lua/core/world_memory.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"
#include "lua_api_table.h"
#include "tests/support/lua_script_test.h"

namespace {

struct RowCall {
    // The row's name, or "" for the page's text outside the rows.
    const char* name;
    // A text of the row's call or errors cell (of the page for "").
    const char* says;
    // Lua run in a fresh main world; an error fails the case.
    const char* check;
};

const RowCall kRowCalls[] = {
    // Particles: what setAnimFrameStart keeps, the colours of an argument
    // list, and emitting, pausing and stopping.
    {"oxy.Particles:setAnimFrameStart", "`setAnimFrameStart(2)` reads back 2, 2.9999",
     "local lo, hi = oxy.Particles(nil, 4):setAnimFrameStart(2):getAnimFrameStart()\n"
     "assert(lo == 2 and math.abs(hi - 2.9999) < 1e-4, hi)"},
    {"oxy.Particles:getAnimFrameStart", "pass `math.floor` of the second",
     "local ps = oxy.Particles(nil, 4):setAnimFrameStart(2, 4)\n"
     "local lo, hi = ps:getAnimFrameStart()\n"
     "local lo2, hi2 = ps:setAnimFrameStart(lo, math.floor(hi)):getAnimFrameStart()\n"
     "assert(lo2 == lo and hi2 == hi, hi2)"},
    {"oxy.Particles:setColors", "`setColors(\"red\", \"blue\")` raises \"expected 4 color components\"",
     "local ps = oxy.Particles(nil, 4)\n"
     "expect_error(function() ps:setColors('red', 'blue') end, 'expected 4 color components')\n"
     "assert(#ps:setColors({'red', 'blue'}):getColors() == 2)\n"
     "assert(#ps:setColors('red'):getColors() == 1)\n"
     "assert(#ps:setColors(1, 0, 0, 1, 0, 0, 1, 1):getColors() == 2)"},
    {"oxy.Particles:emit", "a paused or stopped emitter emits nothing",
     "local ps = oxy.Particles(nil, 4):setParticleLifetime(1)\n"
     "assert(ps:stop():emit(2):getCount() == 0)\n"
     "assert(ps:start():pause():emit(2):getCount() == 0)\n"
     "assert(ps:start():emit(2):getCount() == 2)"},
    {"oxy.Particles:isPaused", "true after `pause()` of an emitting emitter",
     "local ps = oxy.Particles(nil, 4)\n"
     "assert(ps:start():pause():isPaused() and not ps:isStopped())\n"
     "assert(not ps:setEmitterLifetime(5):isPaused() and ps:isStopped())"},
    {"oxy.Particles:isStopped", "after `stop()`",
     "local ps = oxy.Particles(nil, 4)\n"
     "assert(ps:stop():isStopped() and not ps:isPaused())\n"
     "assert(ps:pause():isStopped(), 'a pause keeps a stopped emitter stopped')\n"
     "assert(ps:start():pause():reset():isStopped())"},
    // Accounting: setting14 read times 10000, and the names of event kinds.
    {"sram.setting14", "writing back what was read multiplies it by 10000 (`sram.setting14 = 5` reads back 50000); to set a value v that reads back as v, assign `v // 10000`",
     // This world has no accounting memory to keep a value: the sram
     // scripts' world writes and reads it (tests/lua/sram/scripts/settings.lua).
     "assert(math.type(sram.setting14) == 'integer' and sram.setting14 % 10000 == 0)"},
    {"sram.logEventName", "\"\" (the empty text, not nil) for any other kind",
     "for _, kind in ipairs({99999, 67, -1}) do assert(sram.logEventName(kind) == '', kind) end\n"
     "assert(sram.logEventName(0) == nil)"},
    // JSON.
    {"oxy.utils.toJSON", "`toJSON({1, 2})` is `{\"1\":1,\"2\":2}`",
     "assert(oxy.utils.toJSON({1, 2}) == '{\"1\":1,\"2\":2}')"},
    {"oxy.utils.toJSON", "`toJSON({f = print})` is `{\"f\":null}`",
     "assert(oxy.utils.toJSON({f = print}) == '{\"f\":null}')\n"
     "expect_error(function() oxy.utils.toJSON({print}) end, 'serialize: structure contains unsupported data types')\n"
     "expect_error(function() oxy.utils.toJSON({[{}] = 1}) end, 'objects or arrays are not supported in the json index')"},
    {"oxy.utils.fromJSON", "nil, \"json parse error pos=N\"",
     "local value, why = oxy.utils.fromJSON('{bad')\n"
     "assert(value == nil and why == 'json parse error pos=1', why)\n"
     "assert(#oxy.utils.fromJSON('{\"1\":10,\"2\":20}') == 2)\n"
     "expect_error(function() oxy.utils.fromJSON('9007199254740993') end, 'numeric cast')"},
    {"oxy.utils.json_pretty", "malformed JSON gives nil, \"json parse error pos=N\"",
     "local pretty, why = oxy.utils.json_pretty('[1,')\n"
     "assert(pretty == nil and why == 'json parse error pos=3', why)\n"
     "assert(oxy.utils.json_pretty('[1]') == '[\\n    1\\n]')"},
    // SAS and flat memory.
    {"oxy.sas.unpack_cmd", "a poll without fields, such as \"\\x01\\x1A\", send current credits, has none",
     "local poll = assert(oxy.sas.unpack_cmd('\\x01\\x1A'))\n"
     "assert(poll.type == 'long_poll' and poll.data == nil)\n"
     "local general = assert(oxy.sas.unpack_cmd('\\x81'))\n"
     "assert(general.type == 'general_poll' and general.address == 1 and general.data == nil)"},
    {"oxy.flat_memory.ValueMap:__pairs", "in the order of the names",
     "local storage = oxy.flat_memory.Storage('row calls: pairs')\n"
     "local map = storage:create_Map()\n"
     "map.zebra = storage:create('uint8')\n"
     "map.apple = storage:create('uint8')\n"
     "map.mango = storage:create('uint8')\n"
     "local names = {}\n"
     "for name in pairs(map) do names[#names + 1] = name end\n"
     "assert(table.concat(names, ' ') == 'apple mango zebra', table.concat(names, ' '))"},
    {"oxy.flat_memory.ValueMap", "reading a name that is no field gives nil",
     "local storage = oxy.flat_memory.Storage('row calls: unknown field')\n"
     "local map = storage:create_Map()\n"
     "map.count = storage:create('uint8')\n"
     "assert(map.cuont == nil)\n"
     "expect_error(function() map.cuont = 1 end, 'unknown value name: cuont')"},
    {"oxy.flat_memory.ValueLogList:get_item", "after 7 pushes into a log of 3, `get_item(3)` is entry 7",
     "local storage = oxy.flat_memory.Storage('row calls: log')\n"
     "local log = storage:create_Log(3, 'uint8')\n"
     "for n = 1, 7 do log:push_back(n) end\n"
     "assert(log:count() == 3 and log:last_id() == 7)\n"
     "assert(log:get_item(1) == 5 and log:get_item(3) == 7)\n"
     "assert(log:get_item(7) == nil and log:get_item(4) == nil and log:get_item(0) == nil)\n"
     "local n = 6\n"
     "assert(log:get_item(n - log:last_id() + log:count()) == 6)"},
    // Utilities.
    {"utf8.charpattern", "its first range ends at \\xF4",
     "assert(utf8.charpattern == '[\\0-\\x7F\\xC2-\\xF4][\\x80-\\xBF]*')\n"
     "assert(require('utf8').charpattern ~= utf8.charpattern)"},
    {"utf8.width", "`utf8.width(\"e\\u{301}\")` is 2",
     "assert(utf8.width('e\\u{301}') == 2)\n"
     "assert(utf8.width('e\\u{301}', true) == 3)"},
    {"crypto", "| `crypto` | module |",
     "expect_error(function() crypto.mine = 1 end, 'not found or not writable')\n"
     "assert(crypto.mine == nil)"},
    {"", "\"expect\nuserdata, got <type>\" for a value that is no object",
     "expect_error(function() oxy.Actor.setX(1, 2) end, 'expect userdata, got number')\n"
     "expect_error(function() oxy.Actor.setX(oxy.Tween(), 2) end, 'class<oxy.Actor> expected, got class<oxy.Tween>')"},
    {"oxy.x_board.checkPassword", "raises \"password '…' is not a decimal number\"",
     "local ok, why = pcall(oxy.x_board.checkPassword, 1, 'abc')\n"
     "assert(not ok and why == \"password 'abc' is not a decimal number\", why)"},
    // A sound that plays and a skeleton need a sound device and skeleton
    // files: the sound and spine worlds call these with them
    // (tests/lua/sound/sound_instance_lua_test.cpp, tests/lua/spine/scripts/state.lua).
    {"oxy.SoundInstance:isPlaying", "also while it is paused", "assert(not oxy.SoundInstance():pause():isPlaying())"},
    {"spine.Skeleton:getScaleY", "−sy from then on", "assert(spine.Skeleton.getScaleY)"},
    {"oxy.utils.expandFile", "`expandFile(\"x.png\", 99)` is \"/x.png\"",
     "assert(oxy.utils.expandFile('x.png', 99) == '/x.png')\n"
     "expect_error(function() oxy.utils.expandFile('x.png', -1) end, 'bad level')"},
};

class LuaApiRowCalls : public testing::TestWithParam<RowCall> {
protected:
    void SetUp() override {
        engine::core::markMainThread();
        host::registerAllBindings(registry);
    }

    luaUnit::LuaClassRegistry registry;
};

TEST_P(LuaApiRowCalls, TheRowSaysWhatTheCallGives) {
    const RowCall& c = GetParam();
    const std::string page = lua_api_check::apiPageText();
    if (*c.name == '\0') {
        EXPECT_NE(page.find(c.says), std::string::npos) << "docs/lua-api.md does not say: " << c.says;
    } else {
        const lua_api_check::PageTable table = lua_api_check::readApiPage(page);
        const auto row = table.rows.find(c.name);
        ASSERT_NE(row, table.rows.end()) << "no row of " << c.name;
        const std::string cells = "| `" + std::string(c.name) + "` | " + row->second.kind + " | " +
                                  row->second.worlds + " | " + row->second.call + " | " + row->second.errors + " |";
        EXPECT_NE(cells.find(c.says), std::string::npos) << "the row of " << c.name << " does not say: " << c.says
                                                          << "\n  it says: " << cells;
    }
    luaUnit::LuaContext world(true);
    world.init(luaUnit::kMainWorldMask, registry);
    lua::core::installWorldMemory(world.state(), "");
    try {
        world.runString(luaUnit::testing::kScriptPrelude);
        world.runString(c.check);
    } catch (const std::exception& error) {
        ADD_FAILURE() << "the call of " << c.name << " does not give what its row says: " << error.what();
    }
}

void PrintTo(const RowCall& c, std::ostream* out) { *out << (*c.name ? c.name : "the page"); }

std::string caseName(const testing::TestParamInfo<RowCall>& info) {
    std::string name = std::to_string(info.index) + "_" + (*info.param.name ? info.param.name : "page");
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, LuaApiRowCalls, testing::ValuesIn(kRowCalls), caseName);

}  // namespace
