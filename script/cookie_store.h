#pragma once
// The terminal's small persistent store and its single-instance lock.
//
// One byte string (in practice one Lua value written by oxy.Cookie) is kept
// sealed in a file of the writable data folder, named after the identity of
// the installation, so that installations side by side on one machine keep
// apart. The single-instance lock keeps two processes of one identity from
// running at once: they would share one accounting memory.
//
// main makes the one store of the process after the parameters are read and
// publishes it with setCurrent; start-up calls lockOrThrow once the writable
// folder is mounted. Main thread only.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "script/cookie_settings.h"

namespace script {

struct CookieChain;
struct StoreSave;

// The start-up error when another process holds the lock; the refusal
// goes on with the holder and what it holds (alreadyRunningText): " Its
// process: pid 4242, /opt/term/quva; it holds the installation's name
// quva-instance-0123456789abcdef."
inline constexpr const char* kAlreadyRunningMessage = "The application is already running.";
// `held` is what refused the start ("the lock file /x/1a2b.dat.lock");
// `holder` 0 when no process of it can be found (one of another user, or
// one that is ending).
std::string alreadyRunningText(long holder, const std::string& held);

// How long a start waits for a holder of the lock that is ending (killed,
// its threads being ended): a start a moment after a kill takes the lock
// over once the system has freed it, instead of being refused.
inline constexpr std::chrono::milliseconds kEndingHolderWait{3000};
// How long a start waits for a holder that says it is ending in order
// (sayEnding): its stop's grace and its release, with room to spare. A
// supervisor's start at once after its process was killed, whose followed
// build is ending in order, so takes the lock instead of being refused.
inline constexpr std::chrono::milliseconds kOrderlyEndWait{15000};

// The start-up error when the lock could not be taken for a reason of its
// own: its text is that reason, never kAlreadyRunningMessage. A fault of
// the data folder (it cannot hold the lock file: read-only, no permission,
// not a folder) is told apart from one of the process (no descriptor left).
class LockUnavailable : public std::runtime_error {
public:
    LockUnavailable(const std::string& reason, bool folderFault)
        : std::runtime_error(reason), _folderFault(folderFault) {}
    bool folderFault() const { return _folderFault; }

private:
    bool _folderFault;
};

class VekCookie {
public:
    // Reads `ver_type`, `top_screen_server` and `login_code` from the
    // current parameter store (defaults when there is none) and, with the
    // installation's program folder (installation_folder.h), derives the
    // file names and the chaining value. Opens no file. Throws
    // std::runtime_error(installationFolderFault()) when the installation's
    // folder was passed on wrong: the store and the lock of an installation
    // the process is not would be taken.
    explicit VekCookie(CookieSettings settings = CookieSettings::builtIn());
    // Closes the lock file. The file itself stays: removing it while another
    // process waits on it would let a third process lock a new file of the
    // same name, and two processes would both hold "the" lock.
    ~VekCookie();
    VekCookie(const VekCookie&) = delete;
    VekCookie& operator=(const VekCookie&) = delete;

    // Takes the lock without waiting; true while this object holds it (a
    // second call keeps the one descriptor). The lock is two: the
    // installation's name in the abstract socket namespace (instance_name.h),
    // which outlives whatever happens to the data folder, and the lock file
    // in the data folder. An unopenable lock file is logged and kept as
    // lockFailure(); a lock held elsewhere is refused silently and may be
    // retried.
    // With `makeLockFile` false (a start that must write nothing in the data
    // folder) only the name is taken. Once held, the data file is this
    // process's own in a data folder another process keeps too
    // (engine::file::keepOwnFile): each identity's store works beside the
    // others.
    bool lock(bool makeLockFile = true);
    // lock(), tried again for up to `wait` while another process holds it
    // (an update's new build waits so for the build it replaces), and for
    // up to kEndingHolderWait more while its holder is ending or cannot be
    // found, kOrderlyEndWait while it says it is ending (a lock taken so is
    // said in a line); then
    // std::runtime_error(alreadyRunningText(...)) when another process
    // still holds it, LockUnavailable with the reason otherwise.
    void lockOrThrow(bool makeLockFile = true, std::chrono::milliseconds wait = {});
    // Says, where a start of the installation sees it, that this process
    // is ending: a start refused by its lock then waits for it (up to
    // kOrderlyEndWait) instead of being refused. Once while the lock is
    // held; from any thread.
    void sayEnding();
    // Frees the lock for the build this process starts and then waits for,
    // which is the same installation and takes it. The store's reads and
    // writes are refused from then on by the data folder's let-go
    // (engine::file::letGoOfDataFolder), which comes with it.
    void letGoOfLock();
    // The process that holds the lock that refused the last lock(), looked
    // for now; 0 when none was refused or it cannot be found (it has ended).
    long lockHolder() const;
    // What refused the last lock(): "the installation's name
    // quva-instance-..." or "the lock file <path>"; "" when nothing did.
    std::string refusedBy() const;
    // Why the last lock() failed when no other process held the lock; ""
    // after a success or that refusal. lockFailedInFolder() tells whether
    // that was the data folder's fault.
    const std::string& lockFailure() const;
    bool lockFailedInFolder() const;

    // The stored payload, or the empty string when there is no file (for a
    // build run from another folder than its installation's, the store that
    // earlier builds kept under that folder's identity while it holds the
    // later save, as cookie_save_order.h tells it);
    // nothing when the file is there but could not be read (a disk fault)
    // or holds no sealed payload (torn, emptied, zeroed, larger than the
    // limit, sealed elsewhere), so that the caller does not take the store
    // for empty: an error line names the file, and `why`, when given, gets
    // the reason.
    std::optional<std::string> read(std::string* why = nullptr);
    // read(), with a file that could not be read taken as empty.
    std::string load();
    // Seals and replaces the data file atomically. False, with an error line,
    // when the file could not be written (the old file is then unchanged);
    // `why`, when given, gets what failed with the system's reason.
    bool save(const std::string& payload, std::string* why = nullptr);

    const std::string& fileName() const;
    const std::string& lockName() const;
    // The installation's name in the abstract socket namespace
    // (instance_name.h), with the data folder mounted now.
    std::string instanceName() const;
    // The lock file's path, set by the first lock() call.
    const std::string& lockPath() const;
    bool lockHeld() const;

    // Whether `fileName` in `folder` is the data file of a store whose lock
    // another running process holds (a top screen's beside the game): its
    // temporary files may be a save under way, which a start's sweep of
    // crash leftovers leaves alone. Each store clears its own once it holds
    // its lock.
    static bool heldByAnotherProcess(const std::string& folder, std::string_view fileName);

    // The process-wide store: null until main has made it.
    static std::shared_ptr<VekCookie> instance();
    static void setInstance(std::shared_ptr<VekCookie> store);

private:
    // read() of one sealed file; its save count goes to the store's.
    std::optional<std::string> readSealed(const std::string& path, const CookieChain& chain, std::string* why);
    // The file's save as cookie_save_order.h orders two of them.
    StoreSave saveOf(const std::string& path, const CookieChain& chain) const;
    // The save count sealed in the file, 0 when it has none or is no sealed
    // file at all; reads quietly.
    uint32_t saveCountOf(const std::string& path, const CookieChain& chain) const;
    // The count the next save seals: one above every count seen.
    uint32_t nextSaveCount();

    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace script
