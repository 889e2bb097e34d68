#pragma once
// The web audio stream's front door in the host's service list, for each
// main world: the stream sound player made at start, updated each frame
// (fades, removal of stopped instances), and at release the process's
// stream player dropped (its stream stops once the last script reference
// has gone) and the sound player's instances stopped.
namespace base {
class VekParams;
}

namespace engine {

struct StreamService {
    struct Setup {
        static Setup fromParams(base::VekParams&) { return {}; }
    };

    static void start(const Setup& setup);
    static void frameUpdate();
    static void release();
};

}  // namespace engine
