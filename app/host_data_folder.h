#pragma once
// The data folder at the start: mounted (or, when its disk is missing, left
// unmade), the single-instance lock taken, the folder's hold taken (another
// installation's process of this user may keep it: data_folder_hold.h; a
// top screen's process never takes it), and the crash leftovers of the last
// run removed.
namespace host {

// Throws NoDataFolder (host_startup.h) when there is no folder to keep the
// accounting memory in, or it cannot be used (read-only, not writable);
// std::runtime_error when another process of the installation runs.
void openDataFolder(const char* organisation, const char* application);

}  // namespace host
