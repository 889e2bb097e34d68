#pragma once
// The files a publication in place left in its output folder, read back by
// the next publication (its record, its bundle, its cache of processed
// files, their content files) with a bound: whatever lies under such a
// name now (a link to /dev/full or /dev/zero, a named pipe, a file grown
// beyond anything a publication writes) is read no further than a
// publication's own file could be, never waited for, and said by name.
#include <cstdint>
#include <filesystem>
#include <string>

namespace bundle_writer {

enum class PlacedRead {
    Read,      // the bytes are the whole file
    Missing,   // nothing under the name
    TooLarge,  // a regular file of more than the bound; nothing read
    Refused,   // no regular file (a link, a device, a pipe), or it cannot be read
};

struct PlacedFile {
    PlacedRead status = PlacedRead::Missing;
    std::string bytes;
    uint64_t size = 0;   // a regular file's size, read or not
    std::string reason;  // why it was refused: "a symbolic link", "a character device", the system's reason
};

// Reads the regular file at `path`, at most `limit` bytes, without following
// a link and without waiting; a file that grows while it is read is read to
// its size at the start.
PlacedFile readPlacedFile(const std::filesystem::path& path, uint64_t limit);

}  // namespace bundle_writer
