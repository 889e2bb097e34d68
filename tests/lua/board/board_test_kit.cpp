/*
 * Binds a Lua module, board_test, through which scripts drive a simulated board and stop the board
 * thread at a chosen moment. The simulated board and the hold flags are process-wide, so they
 * outlive a Lua world until cleanStart clears them. A script calls simulate first, then starts the
 * board; functions that need a running board throw without one. A hold is a slot on the board's
 * tick signal that spins until resume lets it go.
 */
#include "tests/lua/board/board_test_kit.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "board/link/tx_board.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"
#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"
#include "lua/world/base_lua_class.h"
#include "tests/board/link/support/simulated_board.h"

namespace board_test {

namespace {

using board::testing::SimulatedBoard;
using board::testing::waitFor;

board::XMemory& memory() { return board::XMemory::instance(); }

std::shared_ptr<SimulatedBoard> g_sim;

// Throws while g_sim is empty, so callers use the reference unchecked.
SimulatedBoard& sim() {
    if (!g_sim)
        throw std::logic_error("board_test.simulate() first");
    return *g_sim;
}

// The caller's shared pointer keeps the board alive through a wait even if the global one is
// dropped meanwhile.
std::shared_ptr<board::TX_Board> liveBoard() {
    auto board = board::globalXBoard();
    if (!board)
        throw std::logic_error("no board: x_board.init() first");
    return board;
}

// The board thread parked inside its tick (memory lock held, no board
// mutex, no SAS lock), so a script can look at a moment it would otherwise
// race past.
struct Hold {
    // Atomic because the script's thread and the board thread share them without a lock: armed
    // asks for one park, parked reports it, release ends it.
    std::atomic<bool> armed{false}, onSas{false}, parked{false}, release{false};
    engine::Connection slot;
};
Hold g_hold;

// Does no harm when nothing is held: parked is already false, so the wait ends at once.
void resume() {
    // A board thread held in its opening would keep a release waiting.
    if (g_sim)
        g_sim->releaseOpen();
    g_hold.armed = false;
    g_hold.release = true;
    waitFor([] { return !g_hold.parked.load(); });
    g_hold.slot.disconnect();
}

void armHold(bool onSas) {
    resume();
    auto board = liveBoard();
    // resume() left this true; unless cleared, the slot would fall straight through its loop.
    g_hold.release = false;
    g_hold.onSas = onSas;
    g_hold.armed = true;
    // A shared pointer captured by the slot would keep the board alive for as long as the slot
    // stays connected.
    board::TX_Board* raw = board.get();
    g_hold.slot = board->tickSignal().connect([raw] {
        if (!g_hold.armed)
            return;
        if (g_hold.onSas) {
            // The guard ends with this block, so the thread parks without the SAS lock. An empty
            // queue returns still armed, and the next tick looks again.
            std::lock_guard guard(raw->sasLock());
            if (raw->sasReceiveQueue().empty())
                return;
        }
        // One arming gives one park: later ticks return at the first check.
        g_hold.armed = false;
        g_hold.parked = true;
        while (!g_hold.release)
            std::this_thread::yield();
        g_hold.parked = false;
    });
}

bool waitParked() { return waitFor([] { return g_hold.parked.load(); }); }

void simulate() {
    board::releaseGlobalXBoard();
    g_sim = std::make_shared<SimulatedBoard>();
    board::setGlobalBoardSetup(std::make_shared<const board::BoardSetup>(g_sim->setup(memory())));
}

bool turns(lua_Integer count) {
    auto board = liveBoard();
    // Counted from the moment of the call: at turn 40, a count of 3 waits for turn 43.
    const uint64_t until = board->turns() + uint64_t(count);
    return waitFor([&] { return board->turns() >= until; });
}

// Each item is a byte with the wake flag in bit 0x100: bytes 01 02 with wake {true} become 0x101
// and 0x002. Only a boolean true sets the flag, and without a table no item has it.
std::vector<uint16_t> itemsOf(lua_State* L, int bytesAt, int wakeAt) {
    const std::string_view bytes = LuaIntf::checkText(L, bytesAt);
    std::vector<uint16_t> items;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The unsigned cast keeps bytes from 0x80 up from sign-extending into the wake bit.
        uint16_t item = static_cast<uint8_t>(bytes[i]);
        if (lua_type(L, wakeAt) == LUA_TTABLE) {
            if (lua_rawgeti(L, wakeAt, lua_Integer(i + 1)) == LUA_TBOOLEAN && lua_toboolean(L, -1))
                item |= 0x100;
            lua_pop(L, 1);
        }
        items.push_back(item);
    }
    return items;
}

int deliverSas(lua_State* L) {
    sim().deliverSas(itemsOf(L, 1, 2));
    return 0;
}

// Armed before the items are delivered, so the thread parks in the first
// tick after it took them: armed afterwards, a loaded machine could let the
// thread run so many turns in between that the line already counts as quiet.
int holdOnSas(lua_State* L) {
    std::vector<uint16_t> items = itemsOf(L, 1, 2);
    armHold(true);
    sim().deliverSas(std::move(items));
    lua_pushboolean(L, waitParked());
    return 1;
}

// The reverse of itemsOf: 0x101 and 0x002 give the bytes 01 02 and a table with only position 1
// set.
int sasFromHost(lua_State* L) {
    const std::vector<uint16_t> items = sim().sasFromHost();
    std::string bytes;
    lua_newtable(L);
    for (size_t i = 0; i < items.size(); ++i) {
        bytes.push_back(static_cast<char>(items[i] & 0xFF));
        if (items[i] & 0x100) {
            lua_pushboolean(L, 1);
            lua_rawseti(L, -2, lua_Integer(i + 1));
        }
    }
    lua_pushlstring(L, bytes.data(), bytes.size());
    // Moves the string below the table, so the script receives the bytes first.
    lua_insert(L, -2);
    return 2;
}

int events(lua_State* L) {
    const auto log = memory().eventLog();
    lua_pushinteger(L, lua_Integer(log.size()));
    if (log.empty())
        lua_pushnil(L);
    else
        lua_pushinteger(L, log.back().kind);
    return 2;
}

class BoardTestKit : public luaUnit::BaseLuaClass {
public:
    // release resumes first, since a parked thread would keep the board from stopping. Integers
    // are narrowed without a check: a SAS credit of 256 arrives as 0.
    void init() override {
        LuaIntf::LuaBinding(state)
            .beginModule("board_test")
            .addFunction("simulate", &simulate)
            .addFunction("release", [] { resume(); board::releaseGlobalXBoard(); })
            .addFunction("waitReady", [] { return waitFor([] { return liveBoard()->isReady(); }); })
            .addFunction("waitError",
                         [](lua_Integer code) { return waitFor([&] { return liveBoard()->errorCode() == code; }); })
            .addFunction("turns", &turns)
            .addFunction("setAttached", [](bool on) { sim().setAttached(on); })
            .addFunction("setSilent", [](bool on) { sim().setSilent(on); })
            .addFunction("holdOpen", [] { return sim().holdNextOpen(); })
            .addFunction("releaseOpen", [] { sim().releaseOpen(); })
            .addFunction("setEchoSameSequence", [](bool on) { sim().setEchoSameSequence(on); })
            .addFunction("setCorruptCrc", [](bool on) { sim().setCorruptCrc(on); })
            .addFunction("setExtraAnswer", [](bool on) { sim().setExtraAnswer(on); })
            .addFunction("setPassword",
                         [](lua_Integer slot, lua_Integer value) { sim().setPassword(uint8_t(slot), uint32_t(value)); })
            .addFunction("password", [](lua_Integer slot) { return lua_Integer(sim().password(uint8_t(slot))); })
            .addFunction("setSasCredit", [](lua_Integer credit) { sim().setSasCredit(uint8_t(credit)); })
            .addFunction("deliverSas", &deliverSas)
            .addFunction("sasFromHost", &sasFromHost)
            .addFunction("hold", [] { armHold(false); return waitParked(); })
            .addFunction("holdOnSas", &holdOnSas)
            .addFunction("resume", &resume)
            .addFunction("events", &events)
            .addFunction("setInputWord", [](lua_Integer word) { sim().setInputWord(uint32_t(word)); })
            .addFunction("outputWord", [] { return lua_Integer(sim().outputWord()); })
            .addFunction("frame", [] { liveBoard()->frameUpdate(); });
    }
};

}  // namespace

void registerBoardTestKit(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<BoardTestKit>("BoardTestKit", "", luaUnit::kMainWorldMask);
}

void cleanStart() {
    // Must come first: a parked thread holds the memory lock that the wipe below takes.
    resume();
    board::releaseGlobalXBoard();
    board::setGlobalBoardSetup(nullptr);
    g_sim.reset();
    {
        board::XMemoryLock hold(false);
        std::memset(memory().image(), 0, board::XMemory::kImageSize);
    }
    memory().setMemoryError(0, "", 0);
    // Runs after the wipe, so it judges the zeroed image and not what the last test left.
    memory().checkImage();
}

}  // namespace board_test
