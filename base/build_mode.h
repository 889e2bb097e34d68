#pragma once
// The `build` setting, decoded in one place: what the process does with its
// scripts. Absent or empty, the terminal runs its bundle's main script (the
// scripts' REAL_MODE); any other text runs the main script the parameters
// name, from plain script files; "debug" also runs /system/init_debug.lua
// before the world's init; "html" and "host" collect the bundle the scripts
// load (build mode) and end the process once it is written, unless
// `run_after_build` is set.
#include <memory>

namespace base {

class VekParams;

enum class BuildMode {
    Run,    // absent or empty
    Debug,  // "debug"
    Html,   // "html"
    Host,   // "host"
    Other,  // any other text
};

// The store's `build` setting; Run without a store.
BuildMode buildMode(VekParams* store);
inline BuildMode buildMode(const std::shared_ptr<VekParams>& store) { return buildMode(store.get()); }

// The bundle's own main script runs (REAL_MODE).
inline bool runsBundle(BuildMode mode) { return mode == BuildMode::Run; }
// The process collects the bundle ("html" or "host").
inline bool collectsBundle(BuildMode mode) { return mode == BuildMode::Html || mode == BuildMode::Host; }

}  // namespace base
