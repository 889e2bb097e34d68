/*
 * Builds the oxy.x_board table and answers its status calls from the one global board. Each reader
 * fetches the shared pointer anew, so it sees a board made after the table was bound, and its
 * local copy keeps that board alive for the call. With no board, getStatus reports an error, while
 * the other readers return no values, which a script sees as nil.
 */
#include "lua/board/x_board_lua.h"

#include <string>

#include "board/link/tx_board.h"
#include "lua/kit/raw_api.h"

namespace lua::board {
namespace {

using ::board::globalXBoard;

// The error is tested first: a board in error reports it even when connected.
// Scripts poll this every frame, so the texts are made by Lua (in the world's
// own blocks) and the board's message lands in a kept status: nothing here
// calls the heap for a steady poll.
int getStatus(lua_State* L) {
    lua_createtable(L, 0, 3);
    const auto board = globalXBoard();
    if (!board) {
        LuaIntf::setField(L, "error", "initialization not called");
        LuaIntf::setField(L, "progress", 0);
        return 1;
    }
    // One per thread, so that worlds polling on different threads do not overwrite each other's
    // status.
    static thread_local ::board::BoardStatus status;
    board->readStatus(status);
    if (status.errorCode != 0) {
        if (status.errorMessage.empty()) {
            lua_pushfstring(L, "code=%d", int(status.errorCode));
        } else {
            // Text and code are joined without a space: message "no link" with code 7 gives "no
            // link(7)", and an empty message gives "code=7".
            lua_pushlstring(L, status.errorMessage.data(), status.errorMessage.size());
            lua_pushfstring(L, "(%d)", int(status.errorCode));
            lua_concat(L, 2);
        }
        lua_setfield(L, -2, "error");
        lua_pushinteger(L, 0);
    } else if (status.serialNumber == 0) {
        LuaIntf::setField(L, "info", "waiting for connection");
        lua_pushinteger(L, 0);
    } else {
        // The info stays "loading" even once ready is true, so scripts must look at ready to learn
        // that loading has ended.
        LuaIntf::setField(L, "info", "loading");
        LuaIntf::setField(L, "ready", status.ready);
        lua_pushnumber(L, status.loadProgress);
    }
    // Every branch above leaves its progress value on top of the table; a new branch must do so
    // too, or this takes the wrong stack slot.
    lua_setfield(L, -2, "progress");
    return 1;
}

int initBoard(lua_State*) {
    ::board::createGlobalXBoard();
    return 0;
}

int isConnected(lua_State* L) {
    const auto board = globalXBoard();
    if (!board)
        return 0;
    lua_pushboolean(L, board->isConnected());
    return 1;
}

int getSerialNumber(lua_State* L) {
    const auto board = globalXBoard();
    if (!board)
        return 0;
    lua_pushinteger(L, board->getSerialNumber());
    return 1;
}

int getName(lua_State* L) {
    const auto board = globalXBoard();
    if (!board)
        return 0;
    const std::string name = board->getName();
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

// Returns the opposite of ready, then the progress: a board not ready at 0.5 gives true, 0.5.
int isLoading(lua_State* L) {
    const auto board = globalXBoard();
    if (!board)
        return 0;
    bool ready = false;
    const float progress = board->getLoadProgress(ready);
    lua_pushboolean(L, !ready);
    lua_pushnumber(L, progress);
    return 2;
}

int vltRegQuery(lua_State* L) {
    const auto board = globalXBoard();
    if (!board || !board->isReady())
        return 0;
    lua_pushboolean(L, 1);
    return 1;
}

int vltRegResult(lua_State*) { return 0; }

}  // namespace

void XBoardClass::init() {
    LuaIntf::Module oxy = LuaIntf::LuaBinding(state).beginModule("oxy");
    LuaIntf::Module xBoard = oxy.beginModule("x_board");
    xBoard.addFunction("init", &initBoard)
        .addFunction("getStatus", &getStatus)
        .addFunction("isConnected", &isConnected)
        .addFunction("getSerialNumber", &getSerialNumber)
        .addFunction("getName", &getName)
        .addFunction("isLoading", &isLoading)
        .addFunction("vlt_reg_query", &vltRegQuery)
        .addFunction("vlt_reg_result", &vltRegResult);
    bindBoardQueries(oxy, xBoard);
    bindBoardSas(xBoard);
}

}  // namespace lua::board
