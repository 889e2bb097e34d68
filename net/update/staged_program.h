#pragma once
// The staging folder's files on the host: written whole under a temporary
// name, flushed to the disk and renamed into place (a crash leaves the old
// file or the new one, never half of one); and the staged program checked
// on the descriptor it is started from, then started as a new process with
// an argument vector (no shell ever reads its name or its arguments).
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/process/update_hand_over.h"

namespace vek {

// Writes `bytes` to `path` (its folder is made first) with the given mode.
// False, with nothing at `path` changed, when any step fails; true once the
// new file is in place, even when its folder could not be flushed.
bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode);

// The whole file, or false.
bool readWholeFile(const std::string& path, std::string& bytes);

// The file's SHA-256 (upper-case hexadecimal), read in blocks rather than
// whole, and its size; the empty text (size -1 when it cannot be opened)
// when it cannot be read.
std::string fileDigest(const std::string& path, int64_t& size);

// Opens `path`, checks on the open descriptor that it is a regular file of
// `size` bytes whose SHA-256 (upper-case hexadecimal) is `digest`, gives
// that file `mode` (a copy or a restore may have taken its execute bits),
// then starts it from that very descriptor as an update's new build
// (engine::process::NewBuild::start) with `arguments` after the program
// path as argv[0], told the installation it is and that it is `build`. Never waits for the new
// process; `ended` is told of its end while it waits. Null, with `why`, when given, saying why it was not started.
std::unique_ptr<engine::process::NewBuild> startVerifiedProgram(const std::string& path, int64_t size,
                                                                const std::string& digest, mode_t mode,
                                                                const std::vector<std::string>& arguments,
                                                                bool followed, int32_t build,
                                                                engine::process::NewBuild::EndWhileWaiting ended,
                                                                std::string* why = nullptr);

}  // namespace vek
