#pragma once
// Small private files of the terminal (the cookie store's data and lock
// files): written so that a crash or a full disk leaves either the old or the
// new content, never a mix, and read with a size bound. Folders are given
// with their trailing "/" ("" is the current directory).
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace script::private_file {

// Makes the folder and any missing parent with `mode`. True when the folder
// exists afterwards; otherwise `error` names what failed.
bool ensureFolder(const std::string& folder, mode_t mode, std::string* error);

// Replaces folder + name with the bytes: a new temporary file beside it
// (created with `mode`, named as engine/fs/temporary_files.h says), written in full, flushed to the device, renamed over
// the old file, and the folder flushed so that the rename itself survives a
// power cut. On failure the old file is untouched, the temporary file is
// removed, the result is false and `error` says what failed.
bool writeAtomically(const std::string& folder, const std::string& name, std::string_view bytes, mode_t mode,
                     std::string* error);

// Removes the temporary files that writes of `name` into `folder` left
// behind when they were cut short by a crash (their shape:
// engine/fs/temporary_files.h). Only while no write of `name` can be under
// way.
void removeTemporaries(const std::string& folder, const std::string& name);

enum class ReadStatus { Ok, Missing, Failed, TooLarge };

// The whole regular file at `path` when it holds at most maxBytes bytes.
ReadStatus readBounded(const std::string& path, size_t maxBytes, std::string& bytes);

}  // namespace script::private_file
