// The board's SAS pass-through for scripts: bytes with the wake-up (ninth)
// bit as a table of positions. Nothing happens, and nothing is returned,
// unless the board exists and is ready.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "board/link/tx_board.h"
#include "lua/board/x_board_lua.h"
#include "lua/kit/raw_api.h"

namespace lua::board {
namespace {

using ::board::globalXBoard;

constexpr uint16_t kWakeBit = 0x100;
// A line quiet for this long has finished its frame.
constexpr int32_t kQuietMs = 10;
constexpr size_t kReadMax = 1024;
// How long sas_write waits for room in the transmit queue: the frame loop
// must not hang on a board that stopped draining it.
constexpr uint32_t kWriteWaitMs = 50;

std::shared_ptr<::board::TX_Board> readyBoard() {
    auto board = globalXBoard();
    return board && board->isReady() ? board : nullptr;
}

int sasRead(lua_State* L) {
    const auto board = readyBoard();
    if (!board)
        return 0;
    std::vector<uint16_t> items;
    {
        std::lock_guard guard(board->sasLock());
        if (board->receiveIdleTime() < kQuietMs)
            return 0;
        items = board->sasRead(kReadMax);
    }
    if (items.empty())
        return 0;
    std::string bytes(items.size(), '\0');
    bool wakeTable = false;
    for (size_t i = 0; i < items.size(); ++i) {
        bytes[i] = static_cast<char>(items[i] & 0xFF);
        if (!(items[i] & kWakeBit))
            continue;
        if (!wakeTable) {
            lua_newtable(L);
            wakeTable = true;
        }
        lua_pushboolean(L, 1);
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    lua_pushlstring(L, bytes.data(), bytes.size());
    if (wakeTable)
        lua_insert(L, -2);  // the text first, then the table
    return wakeTable ? 2 : 1;
}

// True when queued; nothing when the board is not ready (also when it
// stopped being ready during the wait); false when the queue made no room
// in time.
int sasWrite(lua_State* L) {
    const std::string_view data = LuaIntf::checkText(L, 1);
    const bool hasWake = lua_type(L, 2) == LUA_TTABLE;
    const auto board = readyBoard();
    if (!board)
        return 0;
    std::vector<uint16_t> items(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        items[i] = static_cast<uint8_t>(data[i]);
        if (hasWake) {
            // A wake entry counts only when it is the boolean true.
            if (lua_rawgeti(L, 2, static_cast<lua_Integer>(i + 1)) == LUA_TBOOLEAN && lua_toboolean(L, -1))
                items[i] |= kWakeBit;
            lua_pop(L, 1);
        }
    }
    switch (board->sasWrite(items, kWriteWaitMs)) {
        case ::board::SasWriteResult::Queued:
            lua_pushboolean(L, 1);
            return 1;
        case ::board::SasWriteResult::TimedOut:
            lua_pushboolean(L, 0);
            return 1;
        case ::board::SasWriteResult::NotReady:
            break;
    }
    return 0;
}

int sasClear(lua_State*) {
    if (const auto board = readyBoard())
        board->sasClear();
    return 0;
}

}  // namespace

void bindBoardSas(LuaIntf::Module& xBoard) {
    xBoard.addFunction("sas_read", &sasRead).addFunction("sas_write", &sasWrite).addFunction("sas_clear", &sasClear);
}

}  // namespace lua::board
