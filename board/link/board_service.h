#pragma once
// The game board's front door in the host's service list. Its start only
// prepares the board that scripts start (oxy.x_board.init(), which makes the
// process-wide board): the key material from the parameter store. Its frame
// step runs the started board's per-frame work (lamps' keep-alive, meter
// commits, the touch record of its load); its stop ends that board's search
// for the board at once (a connected board turns on, to take what is still
// booked); its release stops that board.
#include "base/params_settings.h"

namespace base {
class VekParams;
}

namespace board {

struct BoardService {
    struct Setup {
        base::BoardLinkParams keys = base::defaultBoardLinkParams();

        static Setup fromParams(base::VekParams& params);
    };

    static void start(const Setup& setup);
    static void frameUpdate();
    static void stop();
    static void release();
};

}  // namespace board
