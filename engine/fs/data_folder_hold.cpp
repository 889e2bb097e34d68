/*
 * Decides whether this process may touch the data folder, by an flock on the folder itself and one
 * process-wide record of the outcome. holdDataFolder, markDataFolderAbsent, leaveDataFolderToGame
 * and letGoOfDataFolder set the record's state, and dataFolderHoldRefusal turns it into an answer
 * for a single path. The record is read and changed only under holdMutex. A second, shared mutex
 * lets replacements run side by side while making the let-go wait for them.
 */
#include "engine/fs/data_folder_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "engine/fs/lock_holder.h"

namespace engine::file {
namespace {

struct HoldRecord {
    std::string folder;
    DataFolderHoldState state;
    // The open descriptor carries the flock: closing it frees the lock, so it stays open as long
    // as the folder is held. -1 for none.
    int fd = -1;
    std::string ownFile;  // keepOwnFile's name, "" for none
};

std::mutex& holdMutex() {
    static std::mutex mutex;
    return mutex;
}

// Shared by the replacements under way, taken alone by the let-go; always
// taken before holdMutex.
std::shared_mutex& writesMutex() {
    static std::shared_mutex mutex;
    return mutex;
}

HoldRecord& holdRecord() {
    static HoldRecord record;
    return record;
}

std::string holderText(const struct stat& folder) {
    // Without a positive pid the holder stays unnamed; the refusal itself does not depend on
    // finding it.
    const long pid = flockHolderOf(folder);
    if (pid <= 0)
        return "another terminal process";
    return "another terminal process (" + processText(pid) + ")";
}

// `path` must be below `folder` and no shorter, or substr throws. With the folder "/d/",
// "/d/data/x" is a cache and "/d/data/app/x" is not, while "/d/data/application" is one again,
// since only the whole name "app" is excepted.
bool isCache(const std::string& folder, const std::string& path) {
    const std::string inside = path.substr(folder.size());
    // The staged update below data/ is no cache: the keeper starts what is
    // staged there, and a list another process wrote or deleted changes that.
    if (inside.rfind("data/app/", 0) == 0 || inside == "data/app")
        return false;
    return inside.rfind("data/", 0) == 0 || inside == "data" || inside.rfind("shader_cache/", 0) == 0 ||
           inside == "shader_cache";
}

}  // namespace

std::string unwritableDataFolder(const std::string& folder) {
    const std::string shown = folder.empty() ? "." : folder;
    // Making or renaming an entry in a folder takes both write and search permission on it.
    if (::access(shown.c_str(), W_OK | X_OK) != 0)
        return shown + " is not writable: " + std::strerror(errno);
    return {};
}

// holdMutex stays locked through the whole wait, so other threads that ask about the hold block
// until this returns.
DataFolderHoldState holdDataFolder(const std::string& folder, std::chrono::milliseconds wait) {
    std::lock_guard guard(holdMutex());
    HoldRecord& record = holdRecord();
    // A flock belongs to the open file description, so opening the folder again and locking that
    // would collide with this process's own lock.
    if (record.fd >= 0 && record.folder == folder)
        return record.state;
    const std::string shown = folder.empty() ? "." : folder;
    // The Unusable answers go back to the caller only; the record keeps what it had.
    DataFolderHoldState refused{DataFolderHold::Unusable, {}};
    if (refused.why = unwritableDataFolder(folder); !refused.why.empty())
        return refused;
    // O_CLOEXEC keeps the descriptor out of programs this process starts: an inherited copy would
    // hold the lock after this process closed its own.
    const int fd = ::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        refused.why = "can't open " + shown + ": " + std::strerror(errno);
        return refused;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    int lockError = 0;
    // flock has no timeout, so the lock is polled without blocking. The first try comes before the
    // deadline is looked at, so a wait of zero still tries once.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        lockError = errno;
        if (lockError != EWOULDBLOCK && lockError != EINTR)
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // Cleared before the next try, because the code below takes 0 to mean that the lock was
        // gained.
        lockError = 0;
    }
    record.folder = folder;
    if (lockError == 0) {
        record.fd = fd;
        record.state = {DataFolderHold::Held, {}};
        return record.state;
    }
    if (lockError != EWOULDBLOCK) {
        // A file system without such locks (some network ones): nothing to
        // keep a second process out with, which the caller says.
        ::close(fd);
        record.state = {DataFolderHold::Unlockable,
                        "the data folder " + shown + " cannot be locked (" + std::strerror(lockError) +
                            "): nothing keeps a second terminal of this user out of its accounting memory"};
        return record.state;
    }
    struct stat info {};
    // The holder is looked up by the folder's own stat data, taken while the descriptor is still
    // open.
    const std::string holder = ::fstat(fd, &info) == 0 ? holderText(info) : "another terminal process";
    ::close(fd);
    record.state = {DataFolderHold::Elsewhere,
                    "the data folder " + shown + " is kept by " + holder +
                        ": this process neither reads nor writes its accounting memory or flat-memory images; every "
                        "booking and image save is refused"};
    return record.state;
}

namespace {

// A state that keeps no lock of the folder.
void holdNothing(const std::string& folder, DataFolderHold hold, std::string why) {
    // Gives up a lock held so far and replaces folder and state together, so that no reader sees
    // one without the other. The own file's name is left as it is.
    std::lock_guard guard(holdMutex());
    HoldRecord& record = holdRecord();
    if (record.fd >= 0)
        ::close(record.fd);
    record.fd = -1;
    record.folder = folder;
    record.state = {hold, std::move(why)};
}

}  // namespace

void markDataFolderAbsent(const std::string& folder, std::string why) {
    holdNothing(folder, DataFolderHold::Absent, std::move(why));
}

void leaveDataFolderToGame(const std::string& folder, std::string why) {
    holdNothing(folder, DataFolderHold::LeftToGame, std::move(why));
}

// May come before or after the hold is decided, as no change of state clears the name.
void keepOwnFile(const std::string& name) {
    std::lock_guard guard(holdMutex());
    holdRecord().ownFile = name;
}

// Must be destroyed on the thread that made it, as a shared_mutex requires. Check the folder after
// constructing it: an answer from before could be overtaken by a let-go.
DataFolderWrite::DataFolderWrite() { writesMutex().lock_shared(); }

DataFolderWrite::~DataFolderWrite() { writesMutex().unlock_shared(); }

// Must not be called by a thread that has a DataFolderWrite, which would wait for itself.
// writesMutex comes first because a replacement under way may still need holdMutex for its check;
// taken the other way round, the two would block each other.
void letGoOfDataFolder() {
    const std::unique_lock writes(writesMutex());
    std::lock_guard guard(holdMutex());
    HoldRecord& record = holdRecord();
    // Any other state has no lock to hand over and keeps its own reason.
    if (record.state.hold != DataFolderHold::Held)
        return;
    if (record.fd >= 0)
        ::close(record.fd);
    record.fd = -1;
    record.state = {DataFolderHold::LetGo, "the data folder " + record.folder +
                                               " was handed to the update this process started: every booking and "
                                               "save is refused"};
}

DataFolderHoldState dataFolderHold() {
    std::lock_guard guard(holdMutex());
    return holdRecord().state;
}

std::string dataFolderHoldRefusal(const std::string& path) {
    std::lock_guard guard(holdMutex());
    const HoldRecord& record = holdRecord();
    const DataFolderHold hold = record.state.hold;
    if (hold == DataFolderHold::NotAsked || hold == DataFolderHold::Held || hold == DataFolderHold::Unlockable)
        return {};
    // The folder itself, with or without its trailing "/", or a path below it.
    const std::string& folder = record.folder;
    if (folder.empty())  // the current directory: no folder of the terminal's own
        return {};
    // For the folder "/d/", both "/d/x" and "/d" match, but "/dx" does not.
    const bool below = path.compare(0, folder.size(), folder) == 0 ||
                       path == folder.substr(0, folder.size() - 1);
    if (!below)
        return {};
    // An absent folder refuses its caches too, since nothing may be made there. The size test
    // keeps "/d", shorter than "/d/", away from isCache's substr.
    if (hold != DataFolderHold::Absent && path.size() > folder.size() && isCache(folder, path))
        return {};
    const bool keptByAnother = hold == DataFolderHold::Elsewhere || hold == DataFolderHold::LeftToGame;
    // The name must match exactly: with the own file "store", "/d/store" passes and "/d/store.tmp"
    // is refused. Comparing sizes first also keeps the position given to compare within the path.
    if (keptByAnother && !record.ownFile.empty() && path.size() == folder.size() + record.ownFile.size() &&
        path.compare(folder.size(), std::string::npos, record.ownFile) == 0)
        return {};
    return record.state.why;
}

}  // namespace engine::file
