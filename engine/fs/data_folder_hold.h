#pragma once
// Which process keeps a data folder's accounting memory and the files kept
// beside it. Every installation of one user shares the one data folder,
// while the single-instance lock keeps only processes of one installation
// apart: two installations (a build being tried beside the cabinet's, a top
// screen's process) would book into one image, each saving over the
// other's. The process that holds the folder's lock (a lock on the folder
// itself, which writes nothing there and which the system frees however the
// process ends) reads and writes it; any other refuses every read and write
// of it with the reason, so that nothing is told kept that another process
// saves over, but for the files its own single-instance lock keeps to it (its
// store). A top screen's process never takes the folder's lock, so that the
// game keeps the memory whichever of them started first.
#include <chrono>
#include <string>

namespace engine::file {

enum class DataFolderHold {
    NotAsked,   // no hold was taken (tests, tools): nothing is refused
    Held,       // this process keeps the folder
    Unlockable, // a file system without such locks: nothing is refused, nothing keeps a second process out
    Unusable,   // not a folder this process can keep (not writable): the start is refused
    Elsewhere,  // another process keeps it
    LeftToGame, // a top screen's process: it never keeps the folder, whoever started first
    Absent,     // the folder is not there for this start (its disk is missing): nothing is made there
    LetGo,      // this process gave the folder to the build it started
};

struct DataFolderHoldState {
    DataFolderHold hold = DataFolderHold::NotAsked;
    std::string why;  // for every state that refuses: the refusal's text
};

// Takes the lock of `folder` (with its trailing "/"), waiting up to `wait`
// while another process holds it (an update's new build waits so for the
// old build's lock, which the system may free a moment after it ended). Held; Elsewhere with the holder named ("the data
// folder ... is kept by another terminal process (pid ..., <program>)");
// Unlockable with the warning to log; or Unusable with why (not writable,
// not a folder), which leaves no hold: the caller refuses the start.
DataFolderHoldState holdDataFolder(const std::string& folder, std::chrono::milliseconds wait);

// Why this process cannot write `folder` ("<folder> is not writable: ..."),
// "" when it can: a folder the terminal's user cannot write (restored by
// another user) would fail its first save, not its start, so the start is
// refused instead (holdDataFolder asks it too).
std::string unwritableDataFolder(const std::string& folder);

// A start that must leave `folder` untouched: every read and write there is
// refused with `why`.
void markDataFolderAbsent(const std::string& folder, std::string why);

// A process that never keeps `folder` (a top screen's, beside the game that
// books): nothing is locked, and every read and write there is refused with
// `why`, as for a folder kept elsewhere; so which process keeps the
// accounting memory does not depend on which of them started first.
void leaveDataFolderToGame(const std::string& folder, std::string why);

// A file directly in the folder (a name, no "/") that this process's
// single-instance lock keeps to it alone (the cookie store's data file): no
// other process of the user writes it, so a folder kept by another process,
// or left to the game's, does not refuse it. A folder let go or absent
// still does.
void keepOwnFile(const std::string& name);

// Frees the lock for the build an update started, at the end of this
// process; every later read and write of the folder by this process is
// refused. A
// replacement already under way (DataFolderWrite) is waited for first, so
// that what this process was told is kept is there for the new build.
void letGoOfDataFolder();

// Held by a replacement of a file from its check of the folder until its
// file is in place: the folder is not let go meanwhile. Replacements on
// several threads hold it together.
class DataFolderWrite {
public:
    DataFolderWrite();
    ~DataFolderWrite();
    DataFolderWrite(const DataFolderWrite&) = delete;
    DataFolderWrite& operator=(const DataFolderWrite&) = delete;
};

DataFolderHoldState dataFolderHold();

// "" when this process may read or write `path` (a file, or a folder with
// its trailing "/"): it holds the folder, the path is not below it, no hold
// was asked for, or the path is one of the folder's caches ("data/" but
// the staged update in "data/app/", "shader_cache/"), which each process
// may make again, or this process's own file (keepOwnFile) in a folder it
// does not keep. Otherwise why not.
std::string dataFolderHoldRefusal(const std::string& path);

}  // namespace engine::file
