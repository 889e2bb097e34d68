#pragma once
// The built-in system resources: the collection loaded from the system
// archive compiled into the program (mounted under "system/"), with the
// developer tools' icons and the "system" and "mono" bitmap fonts. Other
// engine parts take defaults from it when it exists (the "system" font of
// text fields, the "btn" nine-patch, the "button" frames). Also the
// developer trace that engine parts post lines to for the statistics
// overlay. Main thread only.
#include <string>

#include "engine/fs/zip_file_system.h"

namespace engine {

class Resources;

namespace system_resources {

// Mounts the archive and loads "system/res.xml" into a new collection
// (everything loaded at once, no load counting, no short names, prebuilt
// data under "system"); nothing when the collection exists already.
void initialize();
// Deletes the collection, unmounts the archive and empties it; a later
// initialize mounts it again.
void release();
// The collection, or null before initialize and after release.
Resources* get();
// The file system over the archive (empty while not initialized).
file::ZipFileSystem& archive();

// The trace of the statistics overlay: the overlay hands its text here
// while it exists (null when it goes). Lines posted without one are dropped.
void setTraceTarget(std::string* trace);
// Formats (at most 1,023 characters) and appends the text and "\n" to the
// trace, which is then cut to its first 500 characters.
void addTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The longest trace kept.
inline constexpr size_t kMaxTraceLength = 500;

}  // namespace system_resources
}  // namespace engine
