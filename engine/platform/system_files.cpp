/*
 * Serves an in-memory zip archive through the file API, with one process-wide record holding the
 * zip file system and its mounted flag. Mounting reads the archive, sets the prefix and registers
 * it last, so a failed read leaves the flag false and a later call tries again.
 */
#include "engine/platform/system_files.h"

#include "engine/core/log.h"
#include "engine/fs/file.h"
#include "engine/fs/zip_file_system.h"
#include "engine/render/system_archive.h"

namespace engine::platform {
namespace {

struct SystemFiles {
    file::ZipFileSystem fileSystem;
    bool mounted = false;
};

SystemFiles& systemFiles() {
    static SystemFiles files;
    return files;
}

}  // namespace

void mountSystemFiles() {
    SystemFiles& files = systemFiles();
    if (files.mounted)
        return;
    files.fileSystem.reset();
    // The bytes are the program's own and live as long as the process.
    const std::span<const uint8_t> archive = systemArchiveBytes();
    if (!files.fileSystem.add(archive.data(), archive.size())) {
        log::error("the built-in system archive can't be read");
        return;
    }
    files.fileSystem.setPrefix("system/");
    file::mount(&files.fileSystem);
    files.mounted = true;
}

void unmountSystemFiles() {
    SystemFiles& files = systemFiles();
    if (!files.mounted)
        return;
    // Taken out of the file API before it is emptied, so that no lookup goes to a cleared archive.
    file::unmount(&files.fileSystem);
    files.fileSystem.reset();
    files.mounted = false;
}

bool areSystemFilesMounted() { return systemFiles().mounted; }

}  // namespace engine::platform
