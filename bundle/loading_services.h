#pragma once
// The front doors of the bundle's arrival in the host's service list: the
// resource loaders and the cache writer that stores their downloads. Both
// start nothing: the collector makes a loader whenever a bundle loads
// (ResAsyncLoader::start), and the writer's thread runs while it has work.
// Their per-frame work stays with the host's update (ResAsyncLoader::pump,
// before the command of the frame is taken).
//
// The loaders' stop cancels every loader (their waits woken, their
// transfers stopped) and their release joins the threads. The writer has
// no stop: what it still holds is the cache of downloads already made, and
// its release writes it all.
#include "bundle/cache_writer.h"
#include "bundle/res_async_loader.h"

namespace base {
class VekParams;
}

namespace bundle {

struct CacheWriterService {
    struct Setup {
        static Setup fromParams(base::VekParams&) { return {}; }
    };

    static void start(const Setup&) {}
    static void frameUpdate() {}
    static void release() { ThreadFileWrite::instance().flush(); }
};

struct LoaderService {
    struct Setup {
        static Setup fromParams(base::VekParams&) { return {}; }
    };

    static void start(const Setup&) {}
    static void frameUpdate() {}
    static void stop() { ResAsyncLoader::cancelAll(); }
    static void release() { ResAsyncLoader::releaseAll(); }
};

}  // namespace bundle
