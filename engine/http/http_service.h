#pragma once
// The HTTP worker's front door in the host's service list, first after the
// log writer: it starts when the parameter store is made, whose
// configuration download it carries, and ends after every service that hands
// it transfers. Its stop refuses every later transfer and cancel and wakes
// the worker to abandon what it still holds (without events, as
// HttpRequestTask::release says); its release joins the thread. The
// abandoned transfers' ends that belong to the main thread wait in its queue
// for the host's last drain.
#include "engine/http/http_request_task.h"
#include "engine/http/http_worker.h"

namespace base {
class VekParams;
}

namespace engine {

struct HttpService {
    struct Setup {
        static Setup fromParams(base::VekParams&) { return {}; }
    };

    static void start(const Setup&) { HttpRequestTask::init(); }
    static void frameUpdate() {}
    static void stop() { http_worker::requestStop(); }
    static void release() { HttpRequestTask::release(); }
};

}  // namespace engine
