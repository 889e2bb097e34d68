#pragma once
// Small private files of the terminal (the cookie store's data and lock
// files): written so that a crash or a full disk leaves either the old or the
// new content, never a mix, and read with a size bound. Folders are given
// with their trailing "/" ("" is the current directory).
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/fs/replaced_file.h"

namespace script::private_file {

// Makes the folder and any missing parent with `mode`. True when the folder
// exists afterwards; otherwise `error` names what failed.
bool ensureFolder(const std::string& folder, mode_t mode, std::string* error);

// The data folder's replacement (engine/fs/replaced_file.h).
using engine::file::inPlace;
using engine::file::writeAtomically;
using engine::file::WriteResult;

// Removes the temporary files that writes of `name` into `folder` left
// behind when they were cut short by a crash (their shape:
// engine/fs/temporary_files.h). Only while no write of `name` can be under
// way.
void removeTemporaries(const std::string& folder, const std::string& name);

enum class ReadStatus { Ok, Missing, Failed, TooLarge };

// The whole regular file at `path` when it holds at most maxBytes bytes.
// Failed: the file exists but could not be opened or read, or is not a
// regular file; `errorNumber`, when given, gets the call's errno (0 for a
// file that is not a regular file), so that an I/O error is told from a
// file of the wrong kind.
ReadStatus readBounded(const std::string& path, size_t maxBytes, std::string& bytes, int* errorNumber = nullptr);

// Why a read failed, from the errno a read above gave: the system's words,
// or "not a regular file" for 0.
std::string readFailureText(int errorNumber);

}  // namespace script::private_file
