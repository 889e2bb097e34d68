/*
 * Passes the service calls on to the process-wide board. start() only publishes a shared,
 * read-only setup, and frameUpdate() does nothing while no board exists.
 */
#include "board/link/board_service.h"

#include <memory>

#include "base/vek_params.h"
#include "board/link/tx_board.h"

namespace board {

BoardService::Setup BoardService::Setup::fromParams(base::VekParams& params) {
    Setup setup;
    setup.keys = params.settings().boardLink;
    return setup;
}

void BoardService::start(const Setup& setup) {
    setGlobalBoardSetup(std::make_shared<const BoardSetup>(BoardSetup::standard(setup.keys)));
}

void BoardService::frameUpdate() {
    if (const spTX_Board board = globalXBoard())
        board->frameUpdate();
}

void BoardService::stop() { requestGlobalXBoardStop(); }

void BoardService::release() { releaseGlobalXBoard(); }

}  // namespace board
