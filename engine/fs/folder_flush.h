#pragma once
// A folder's entries flushed to the device: a file renamed into it, or a
// folder made in it, survives a power cut only once its folder is.
#include <string>

namespace engine::file {

// Flushes the folder ("" is the current directory); "" when it was, else
// why not ("can't open folder ...: <reason>" or "can't flush folder ...").
std::string flushFolder(const std::string& folder);

// The folder that holds `path` (a file, or a folder with or without its
// trailing "/"), with its trailing "/"; "" for a name in the current directory.
std::string parentFolder(const std::string& path);

}  // namespace engine::file
