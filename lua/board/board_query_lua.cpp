// The password slots as queries that scripts poll: oxy.TX_BoardQuery over
// the board's own query, and oxy.TX_BoardQueryD, the fixed answer given when
// there is no board object.
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "board/link/board_packet.h"
#include "board/link/tx_board.h"
#include "lua/board/x_board_lua.h"
#include "lua/kit/raw_api.h"

namespace lua::board {
namespace {

using ::board::globalXBoard;
using ::board::TX_Board;
using ::board::TX_BoardQuery;

// The answer without a board object.
struct TX_BoardQueryDebug {
    bool result;
};

// The password argument at `index`, a text read as an unsigned decimal
// number modulo 2^32: leading blanks and a sign are taken, reading stops at
// the first non-digit, and the empty text is 0. A text that starts with no
// number, or with one beyond 64 bits, is the argument's error with a reason
// the script can show (the conversion's own message names only the C++
// function), board or no board.
uint32_t passwordArgument(lua_State* L, int index) {
    const std::string_view text = LuaIntf::checkText(L, index);
    if (text.empty())
        return 0;
    const char* reason = nullptr;
    try {
        return static_cast<uint32_t>(std::stoul(std::string(text), nullptr, 10));
    } catch (const std::invalid_argument&) {
        reason = "is not a decimal number";
    } catch (const std::out_of_range&) {
        reason = "is beyond 64 bits";
    }
    const std::string refused = "password '" + std::string(text) + "' " + reason;
    luaL_argerror(L, index, refused.c_str());
    return 0;  // luaL_argerror does not return
}

uint8_t checkSlot(lua_State* L, int index) { return static_cast<uint8_t>(luaL_checkinteger(L, index) & 0xFF); }

// The query's owner is locked only while it is still the live board: a query
// that outlived its board (released by the host) is read as it was left.
template <class Read>
auto readQuery(const TX_BoardQuery& query, Read read) {
    const auto board = globalXBoard();
    if (board && board.get() == query.owner()) {
        std::lock_guard guard(board->boardMutex());
        return read(query);
    }
    return read(query);
}

bool queryBusy(const TX_BoardQuery& query) {
    return readQuery(query, [](const TX_BoardQuery& q) {
        return q.state() == TX_BoardQuery::kQueued || q.state() == TX_BoardQuery::kSent;
    });
}

// True or false for a finished password query by its reply's first byte;
// nil while busy, for other queries and for an empty reply.
int queryResult(lua_State* L) {
    const auto* query = LuaIntf::CppObject::fetch<TX_BoardQuery>(L, 1);
    const int answer = readQuery(*query, [](const TX_BoardQuery& q) {
        const auto& request = q.request();
        const bool password =
            request.size() >= 3 && request[0] == ::board::packet::kPassword && (request[2] == 0 || request[2] == 1);
        const bool busy = q.state() == TX_BoardQuery::kQueued || q.state() == TX_BoardQuery::kSent;
        if (!password || busy || q.reply().empty())
            return -1;
        return q.reply()[0] == 1 ? 1 : 0;
    });
    if (answer < 0)
        return 0;
    lua_pushboolean(L, answer);
    return 1;
}

int pushQuery(lua_State* L, const std::shared_ptr<TX_BoardQuery>& query) {
    LuaIntf::LuaValue<std::shared_ptr<TX_BoardQuery>>::push(L, query);
    return 1;
}

int pushDebugQuery(lua_State* L, bool result) {
    LuaIntf::LuaValue<std::shared_ptr<TX_BoardQueryDebug>>::push(L, std::make_shared<TX_BoardQueryDebug>(TX_BoardQueryDebug{result}));
    return 1;
}

// Slot 1 to 3 of the script is the board's 0 to 2.
int checkPassword(lua_State* L) {
    const uint8_t slot = checkSlot(L, 1);
    const uint32_t password = passwordArgument(L, 2);
    const auto board = globalXBoard();
    if (!board)
        return pushDebugQuery(L, false);
    return pushQuery(L, board->checkPassword(static_cast<uint8_t>(slot - 1), password));
}

// Without a board object nothing was changed, so the answer is false and no
// change is logged.
int changePassword(lua_State* L) {
    const uint8_t slot = checkSlot(L, 1);
    const uint32_t oldPassword = passwordArgument(L, 2);
    const uint32_t newPassword = passwordArgument(L, 3);
    const auto board = globalXBoard();
    if (!board)
        return pushDebugQuery(L, false);
    return pushQuery(L, board->changePassword(static_cast<uint8_t>(slot - 1), oldPassword, newPassword));
}

}  // namespace

void bindBoardQueries(LuaIntf::Module& oxy, LuaIntf::Module& xBoard) {
    oxy.beginClass<TX_BoardQuery>("TX_BoardQuery")
        .addPropertyReadOnly("busy", [](const TX_BoardQuery* query) { return queryBusy(*query); })
        .addPropertyReadOnly("result", &queryResult)
        .endClass();
    oxy.beginClass<TX_BoardQueryDebug>("TX_BoardQueryD")
        .addPropertyReadOnly("busy", [](const TX_BoardQueryDebug*) { return false; })
        .addPropertyReadOnly("result", [](const TX_BoardQueryDebug* query) { return query->result; })
        .endClass();
    xBoard.addFunction("checkPassword", &checkPassword).addFunction("changePassword", &changePassword);
}

}  // namespace lua::board
