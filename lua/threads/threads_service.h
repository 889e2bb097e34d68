#pragma once
// The script threads' front door in the host's service list. Scripts start
// the threads (oxy.os.Thread); the service has nothing to read or to start,
// and its release stops every registered job: at the end of the process and
// before a failed main world is built again.
namespace base {
class VekParams;
}

namespace lua::threads {

struct ThreadsService {
    struct Setup {
        static Setup fromParams(base::VekParams&) { return {}; }
    };

    static void start(const Setup&) {}
    static void frameUpdate() {}
    static void release();
};

}  // namespace lua::threads
