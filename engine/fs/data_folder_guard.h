#pragma once
// The data folder's disk, as it was when the terminal first looked at it.
// A disk that goes away while the terminal runs (unmounted lazily, its
// daemon gone) leaves the folder's path resolving to the empty mount point
// beneath it: a file written there would be told kept and never be found
// once the disk is back. Every writer of the data folder asks before it
// makes anything there; one stat of the folder answers.
#include <string>

namespace engine::file {

// Watches `folder` (with its trailing "/"): its identity (device and inode)
// is taken now, or at the first check that finds it. An empty folder (the
// current directory, which a lost disk cannot move) watches nothing, and
// so does a call that replaces the watch for another folder.
void watchDataFolder(const std::string& folder);

// "" when `path` (a folder with its trailing "/", or a file) is not below
// the watched folder, or the watched folder still is the one first seen
// (or has not been seen yet); otherwise, another folder or none at its
// path, why a write there is refused. A folder this process does not keep
// (data_folder_hold.h) refuses the write first, with that reason.
std::string dataFolderMoved(const std::string& path);

}  // namespace engine::file
