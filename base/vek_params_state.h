#pragma once
// The record behind a VekParams: its Lua state and the bookkeeping of the
// configuration load. Only the store's own sources include this.
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/params_lua_state.h"
#include "base/vek_params.h"

namespace base {

struct VekParams::State {
    base::params::ParamsLuaState lua;
    // True from the start of a configuration load until it has completed.
    bool loading = false;
    // The command-line text of the first parse.
    bool argsStored = false;
    std::string args;
    // Caches of the hidden-name lists: the base locations and URL templates.
    std::vector<BaseLocation> locations;
    std::vector<std::string> urlTemplates;
    // Paths already warned about, so that a getter called every frame warns once.
    std::unordered_set<std::string> warnedPaths;
    // Number of the current download; a completion of an older one is dropped.
    unsigned downloadNumber = 0;
    // The line of the main configuration's download that failed; empty
    // while none did.
    std::string downloadFailure;
    // The load has ended at a failed try and the round's tries go on; one
    // of them was answered.
    bool triesBehind = false;
    bool answeredBehind = false;
    // The URL of the try under way; empty while none is.
    std::string tryUrl;
    // The "/" name of the main configuration the last remote load asked for.
    std::string mainName;
    // Lives as long as the record: completions that arrive later see it expired.
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

}  // namespace base
