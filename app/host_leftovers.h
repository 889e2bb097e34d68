#pragma once
// The data folder's crash leftovers. Every writer of the data folder
// replaces its files through a temporary file of one shape
// (engine/fs/temporary_files.h); a kill or a power cut between its creation
// and its rename leaves it behind, empty or whole, and the file it was to
// replace keeps its last committed content.
namespace host {

// Removes the temporary files from every folder of the data folder that a
// writer replaces files in (the scripts' images, side files and store, the
// accounting image and slot files, the shader cache, the loader's copy and
// cache files, the staged update, the remote configuration's cache), and
// from no other. Called once, as soon as the single-instance lock and the
// data folder's hold are held and before anything of the process writes
// there: no other process of the installation runs and none keeps the
// folder, so each temporary is a crash's and none a write under way.
void removeCrashLeftovers();

}  // namespace host
