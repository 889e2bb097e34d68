#pragma once
// The script threads' front door in the host's service list. Scripts start
// the threads (oxy.os.Thread); the service has nothing to read or to start.
// Its stop asks every registered job to stop and wakes its script from
// oxy.sleep, and its release waits for each: at the end of the process and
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
    static void stop();
    static void release();
};

}  // namespace lua::threads
