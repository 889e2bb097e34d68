#include "engine/render/system_archive.h"

#include "engine/fs/zip_archives.h"

namespace engine {

bool readSystemArchiveFile(const char* name, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const std::span<const uint8_t> archive = systemArchiveBytes();
    // A short-lived archive set: the bytes are the program's own and stay put.
    file::ZipArchives set;
    if (!set.add(archive.data(), archive.size()))
        return false;
    return set.read(name, bytes);
}

}  // namespace engine
