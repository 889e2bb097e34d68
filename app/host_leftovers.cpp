#include "app/host_leftovers.h"

#include <string>

#include "board/memory/memory_service.h"
#include "bundle/res_collector.h"
#include "engine/fs/file.h"
#include "engine/fs/temporary_files.h"
#include "engine/render/program_binary_cache.h"
#include "net/remote_config/remote_config_service.h"
#include "net/update/updater_service.h"
#include "script/cookie_store.h"

namespace host {

void removeCrashLeftovers() {
    const std::string top = engine::file::getWritableFileSystem().getPath();
    const std::string data = std::string(bundle::ResCollector::kDataFolder) + "/";
    const std::string writerFolders[] = {
        board::MemoryService::kSavesFolder,
        std::string(engine::ProgramBinaryCache::kFolder) + "/",
        // The bundle's copy and the flat cache's files, then the others.
        data,
        data + bundle::ResCollector::kCacheFolder,
        vek::UpdaterService::stagingFolderName() + "/",
        std::string(vek::RemoteConfigService::kCacheFolder) + "/",
    };
    // The data folder itself: the scripts' flat-memory images, their sealed
    // side files, and the stores of every identity, of which those that run
    // beside this process (a top screen's) may have a save under way.
    engine::file::removeTemporariesBut(top, [&top](std::string_view name) {
        return script::VekCookie::heldByAnotherProcess(top, name);
    });
    for (const std::string& folder : writerFolders)
        engine::file::removeTemporaries(top + folder);
}

}  // namespace host
