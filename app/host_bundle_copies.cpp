#include "app/host_bundle_copies.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/logging.h"
#include "bundle/bundle_copies_tidy.h"
#include "bundle/bundle_copies_use.h"
#include "bundle/named_bundle_record.h"
#include "bundle/res_collector.h"
#include "engine/fs/file.h"
#include "script/cookie_store.h"

namespace host {

namespace {

// A removal under way in another process's start takes moments.
constexpr std::chrono::seconds kShareWait{5};

std::string dataFolder() { return engine::file::getWritableFileSystem().getPath(); }

// The record is the installation's: named as its store is, so that the game,
// its top screen and another installation each keep their own.
void openRecord() {
    const std::shared_ptr<script::VekCookie> cookie = script::VekCookie::instance();
    if (!cookie)
        return;
    std::string identity = cookie->fileName();
    if (const size_t slash = identity.rfind('/'); slash != std::string::npos)
        identity.erase(0, slash + 1);
    if (identity.size() > 4 && identity.compare(identity.size() - 4, 4, ".dat") == 0)
        identity.resize(identity.size() - 4);
    bundle::NamedBundleRecord::instance().open(identity);
}

// The store of another identity whose lock a running process holds (a
// build from before the copies' lock, which does not take it): its process
// may be fetching too.
std::string otherRunningStore(const std::string& folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.size() <= 9 || name.compare(name.size() - 9, 9, ".dat.lock") != 0)
            continue;
        name.resize(name.size() - 5);
        if (script::VekCookie::heldByAnotherProcess(folder, name))
            return name;
    }
    return {};
}

}  // namespace

void tidyBundleCopies() {
    openRecord();
    const std::string folder = dataFolder();
    std::string why;
    switch (bundle::useCopiesAlone(folder, kShareWait, &why)) {
    case bundle::CopiesUse::Unlockable:
        LOG_WARN << "data folder: the copies of bundles and items are not tidied at this start: they cannot be "
                    "locked ("
                 << why << ")";
        return;
    case bundle::CopiesUse::Shared:
        LOG_INFO << "data folder: the copies of bundles and items are not tidied at this start: another terminal "
                    "process uses them";
        return;
    case bundle::CopiesUse::Alone: break;
    }
    if (const std::string store = otherRunningStore(folder); !store.empty()) {
        LOG_INFO << "data folder: the copies of bundles and items are not tidied at this start: another terminal "
                    "process uses them (its store "
                 << store << ")";
    } else {
        const bundle::CopiesTidied tidied = bundle::tidyBundleCopies(folder + bundle::ResCollector::kDataFolder + "/");
        const std::string line = bundle::tidiedLine(tidied);
        if (tidied.failed != 0) {
            LOG_WARN << line;
        } else if (!line.empty()) {
            LOG_INFO << line;
        }
    }
    bundle::shareCopies();
}

void useBundleCopies() {
    openRecord();
    std::string why;
    if (bundle::useCopies(dataFolder(), kShareWait, &why) == bundle::CopiesUse::Unlockable) {
        LOG_WARN << "data folder: the copies of bundles and items cannot be locked (" << why
                 << "): a start of another terminal process may remove copies this one fetches";
    }
}

}  // namespace host
