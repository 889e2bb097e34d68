#pragma once
// Where a benchmark publishes a bundle of its own: the offscreen GL context
// with this thread recorded as the main one, and a scratch folder made the
// working folder and the engine's file root, under a default parameter
// store (whose base location is the working folder). An empty path when
// either cannot be had.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/vek_params.h"
#include "bench/bench_gl_context.h"
#include "engine/fs/file.h"
#include "engine/res/load_context.h"

namespace bench_support {

inline std::filesystem::path enterBundleFolder(const std::string& prefix) {
    if (!ensureGlContext())
        return {};
    engine::LoadResourcesContext::initMainThread();
    std::string folder = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(folder.data()))
        return {};
    std::filesystem::current_path(folder);
    engine::file::init(nullptr, nullptr);
    base::VekParams::setCurrent(std::make_shared<base::VekParams>());
    return folder;
}

}  // namespace bench_support
