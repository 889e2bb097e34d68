#pragma once
// The log's output thread as a service of the host's list, first of all: it
// starts with the parameter store, before anything of the terminal runs,
// and its release comes after every other, so that the lines of every
// release are still handed on. Its release waits a bounded time for what
// is queued (a stuck output does not hold the end of the process).
#include "engine/core/log.h"
#include "engine/core/log_output.h"

namespace base {
class VekParams;
}

namespace engine {

struct LogService {
    struct Setup {
        static Setup fromParams(base::VekParams&) { return {}; }
    };

    static void start(const Setup&) { log::startOutputThread(); }
    static void frameUpdate() {}
    static void release() { log::stopOutputThread(LogOutput::kEndWait); }
};

}  // namespace engine
