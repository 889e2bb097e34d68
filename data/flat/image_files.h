#pragma once
// The files of flat-memory images in the writable data folder: replaced
// atomically (a temporary file, flushed, renamed over the old one, and the
// folder flushed), so that a crash at any moment leaves the old or the new
// file, and read with a bound on their size before anything is allocated.
#include <cstddef>
#include <string>
#include <string_view>

#include "data/flat/storage_item.h"
#include "script/private_file.h"

namespace flat_memory::image_files {

// The writable data folder of the file layer, with its final "/" ("" when
// none has been set up: the current directory).
std::string folder();

// "" when the named file may be read; else why not (another process keeps
// the data folder: data_folder_hold.h).
std::string readRefusal(const std::string& name);

// Replaces the named file in the data folder with the bytes.
SaveResult replace(const std::string& name, std::string_view bytes);

// Deletes the named file: ok when it is gone (or there was none), else
// not ok with why it is still there.
SaveResult remove(const std::string& name);

// At most `limit` bytes from the start of the named file (Ok); Missing when
// there is no file; Failed (and no bytes) when it could not be opened or
// read, with the call's errno in `errorNumber` (0: not a regular file).
script::private_file::ReadStatus readPrefix(const std::string& name, size_t limit, std::string& bytes,
                                            int& errorNumber);
// The whole file when it holds at most `limit` bytes (no bytes otherwise).
script::private_file::ReadStatus readWhole(const std::string& name, size_t limit, std::string& bytes);

}  // namespace flat_memory::image_files
