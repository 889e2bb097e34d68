#include "script/cookie_store.h"

#include <SDL2/SDL_filesystem.h>
#include <SDL2/SDL_stdinc.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "base/vek_params.h"
#include "engine/core/log.h"
#include "engine/fs/data_folder_hold.h"
#include "engine/fs/file.h"
#include "engine/fs/lock_holder.h"
#include "script/cookie_identity.h"
#include "script/cookie_save_order.h"
#include "script/cookie_seal.h"
#include "script/installation_folder.h"
#include "script/instance_name.h"
#include "script/private_file.h"

namespace script {
namespace {

// An SDL path text, or "" when SDL has none.
std::string takeSdlPath(char* path) {
    if (!path)
        return {};
    std::string text(path);
    SDL_free(path);
    return text;
}

CookieIdentityParts readIdentityParts(const std::string& programFolder) {
    CookieIdentityParts parts;
    parts.programFolder = programFolder;
    if (std::shared_ptr<base::VekParams> params = base::VekParams::current()) {
        parts.verType = params->getInt("ver_type", 1);
        parts.topScreenServer = params->getString("top_screen_server");
        parts.loginCode = params->getString("login_code");
    }
    return parts;
}

// The folder the data and lock files live in; it is asked each time because
// the store is made before the writable folder is mounted.
std::string dataFolder() { return engine::file::getWritableFileSystem().getPath(); }

std::mutex& instanceMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<VekCookie>& instanceSlot() {
    static std::shared_ptr<VekCookie> store;
    return store;
}

// The data folder's save sequence: at least the highest save count that a
// store of the folder sealed. The stores of one installation kept under two
// identities (an update's build run from the staging folder before it was
// told its installation, and the installation's own) never read each
// other's counts; through the sequence each save still seals a count above
// every save the folder saw before it, so that the two are ordered too.
// A store reserves a block of counts at a time, so that a save is one
// flushed write of its own file and the sequence is written once a block.
constexpr const char* kSaveSequenceName = "cookie-saves.seq";
constexpr size_t kSaveSequenceBytes = 16;
constexpr uint32_t kSaveSequenceBlock = 1024;

uint32_t readSaveSequence(const std::string& folder) {
    const std::string path = folder + kSaveSequenceName;
    std::string text;
    if (!engine::file::dataFolderHoldRefusal(path).empty() ||
        private_file::readBounded(path, kSaveSequenceBytes, text) != private_file::ReadStatus::Ok)
        return 0;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    return end != text.c_str() && value <= UINT32_MAX ? static_cast<uint32_t>(value) : 0;
}

// Reserves the block from `count` on when the sequence (`seen`) is below it;
// the reservation written, or `seen` when none was needed or it could not
// be written (best effort: this store's own count, which its next save
// reads again, keeps its saves in order).
uint32_t reserveSaveCounts(const std::string& folder, uint32_t count, uint32_t seen, mode_t mode) {
    if (count == 0 || count <= seen || !engine::file::dataFolderHoldRefusal(folder + kSaveSequenceName).empty())
        return seen;
    const uint32_t reserved = count > UINT32_MAX - kSaveSequenceBlock ? UINT32_MAX : count + kSaveSequenceBlock - 1;
    std::string error;
    if (private_file::writeAtomically(folder, kSaveSequenceName, std::to_string(reserved) + "\n", mode, &error) ==
        private_file::WriteResult::Failed)
        return seen;
    return reserved;
}

}  // namespace

struct VekCookie::Impl {
    CookieSettings settings;
    std::string identity;
    std::string fileName;
    std::string lockName;
    std::string lockPath;
    int lockFd = -1;
    std::atomic<bool> lockHeld{false};
    std::string lockFailure;
    bool lockFailedInFolder = false;
    // What refused the last lock(): the holder is looked for only when asked.
    enum class RefusedBy { Nothing, Name, File } refusedBy = RefusedBy::Nothing;
    InstanceName instance;
    // Held beside the instance's name once this process says it is ending;
    // guarded: the stop watch says it, the main thread lets go.
    std::mutex endingMutex;
    InstanceName ending;
    std::string endingName;  // set with the lock
    CookieChain chain;
    // A build run from another folder than its installation's (an update's,
    // from the staging folder): the store that builds before this one kept
    // under that folder's identity, read when it is newer than the
    // installation's own; "" for a build run from its installation's folder.
    std::string earlierFileName;
    CookieChain earlierChain;
    bool earlierSaid = false;  // its line is written once
    // The highest save count seen in this store's files; the next save seals
    // one more, so that the newer of two stores is told by what is in them,
    // not by their times, which a clock step or a copied folder changes.
    uint32_t saveCount = 0;
    bool saveCountKnown = false;
    // The folder's sequence as the last save read it, and the block of
    // counts this store reserved in it (0: none).
    uint32_t sequenceSeen = 0;
    uint32_t sequenceReserved = 0;
    void noteSaveCount(uint32_t count) {
        saveCount = std::max(saveCount, count);
        saveCountKnown = true;
    }

    // A lock that could not be taken for a reason of its own: logged,
    // kept for lockOrThrow, and the instance name let go.
    bool fail(const std::string& reason, bool inFolder) {
        engine::log::error(reason);
        lockFailure = reason;
        lockFailedInFolder = inFolder;
        instance.release();
        return false;
    }
};

namespace {

// The name a process of the installation holds while it ends in order.
std::string endingName(const std::string& instance) { return instance + "-ending"; }

// Whether a process holds the installation's ending name.
bool saidEnding(const std::string& instance) {
    InstanceName probe;
    std::string error;
    return probe.take(endingName(instance), error) == InstanceName::Take::HeldElsewhere;
}

}  // namespace

VekCookie::VekCookie(CookieSettings settings) : _impl(std::make_unique<Impl>()) {
    if (!installationFolderFault().empty())
        throw std::runtime_error(installationFolderFault());
    Impl& d = *_impl;
    d.settings = settings;
    d.identity = cookieIdentity(readIdentityParts(installationFolder()));
    d.fileName = cookieFileName(d.identity);
    d.lockName = d.fileName + ".lock";
    const std::string preferences = takeSdlPath(SDL_GetPrefPath("", ""));
    d.chain = cookieChain(d.identity, preferences, settings.chainSeed);
    if (!ownProgramFolder().empty() && ownProgramFolder() != installationFolder()) {
        const std::string earlier = cookieIdentity(readIdentityParts(ownProgramFolder()));
        d.earlierFileName = cookieFileName(earlier);
        d.earlierChain = cookieChain(earlier, preferences, settings.chainSeed);
    }
}

VekCookie::~VekCookie() {
    if (_impl->lockFd >= 0)
        ::close(_impl->lockFd);
}

bool VekCookie::lock(bool makeLockFile) {
    Impl& d = *_impl;
    const std::string folder = dataFolder();
    d.lockPath = folder + d.lockName;
    if (d.lockFd >= 0)
        return d.lockHeld;
    d.lockHeld = false;
    d.lockFailure.clear();
    d.refusedBy = Impl::RefusedBy::Nothing;
    // The name first: it holds whatever becomes of the folder, so that a
    // real second instance is told so even when the folder is unusable.
    const std::string name = script::instanceName(d.identity, folder);
    std::string nameError;
    switch (d.instance.take(name, nameError)) {
        case InstanceName::Take::Taken: {
            std::lock_guard guard(d.endingMutex);
            d.endingName = endingName(name);
            break;
        }
        case InstanceName::Take::HeldElsewhere: d.refusedBy = Impl::RefusedBy::Name; return false;
        case InstanceName::Take::Failed: return d.fail(nameError, false);
    }
    if (!makeLockFile) {
        engine::file::keepOwnFile(d.fileName);
        d.lockHeld = true;
        return true;
    }
    // Then the lock file, which older builds of the installation know.
    std::string folderError;
    if (!private_file::ensureFolder(folder, d.settings.folderMode, &folderError))
        return d.fail(folderError, true);
    // Close-on-exec: a host process started by the terminal must not inherit
    // the lock and keep it after the terminal has ended.
    const int fd = ::open(d.lockPath.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, d.settings.fileMode);
    if (fd < 0) {
        // No descriptor left is the process's want, not the folder's fault.
        const int openError = errno;
        const bool inFolder = openError != EMFILE && openError != ENFILE;
        return d.fail(std::string("Error (") + std::strerror(openError) + ") create file: " + d.lockPath, inFolder);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int lockError = errno;
        ::close(fd);
        // Held by another process is the expected refusal; anything else is a fault worth a line.
        if (lockError != EWOULDBLOCK)
            return d.fail(std::string("Error (") + std::strerror(lockError) + ") lock file: " + d.lockPath, false);
        // An older build, which knows only the file, holds it.
        d.refusedBy = Impl::RefusedBy::File;
        d.instance.release();
        return false;
    }
    d.lockFd = fd;
    d.lockHeld = true;
    engine::file::keepOwnFile(d.fileName);
    // No other process writes this store: what a crash left of its saves goes.
    private_file::removeTemporaries(folder, d.fileName);
    return true;
}

bool VekCookie::heldByAnotherProcess(const std::string& folder, std::string_view fileName) {
    if (fileName.size() <= 4 || fileName.substr(fileName.size() - 4) != ".dat")
        return false;
    struct stat lockFile {};
    if (::stat((folder + std::string(fileName) + ".lock").c_str(), &lockFile) != 0)
        return false;
    const long holder = engine::file::flockHolderOf(lockFile);
    return holder > 0 && holder != ::getpid();
}


void VekCookie::sayEnding() {
    Impl& d = *_impl;
    std::lock_guard guard(d.endingMutex);
    if (!d.lockHeld || d.ending.held())
        return;
    std::string error;
    if (d.ending.take(d.endingName, error) == InstanceName::Take::Failed)
        engine::log::warning("single-instance lock: a start cannot be told that this process is ending: %s",
                             error.c_str());
}

void VekCookie::lockOrThrow(bool makeLockFile, std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::string endingHolder;  // the one waited for, as the line names it
    while (!lock(makeLockFile) && _impl->lockFailure.empty()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            // A holder that is ending frees the lock in a moment (a process
            // being killed ends its threads first; one ending in order says
            // so): the start waits for it.
            const long holder = lockHolder();
            const bool dying = holder <= 0 || engine::file::processEnding(holder);
            const bool inOrder = !dying && saidEnding(instanceName());
            const auto bound = deadline + (inOrder ? kOrderlyEndWait : kEndingHolderWait);
            if ((!dying && !inOrder) || now >= bound)
                throw std::runtime_error(alreadyRunningText(holder, refusedBy()));
            if (holder > 0 || endingHolder.empty())
                endingHolder = (holder > 0 ? "pid " + std::to_string(holder) : std::string("not found")) +
                               ", which held " + refusedBy();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!_impl->lockFailure.empty())
        throw LockUnavailable(_impl->lockFailure, _impl->lockFailedInFolder);
    if (!endingHolder.empty())
        engine::log::warning("single-instance lock: its holder was ending (%s); taken over once it had ended",
                             endingHolder.c_str());
}

void VekCookie::letGoOfLock() {
    Impl& d = *_impl;
    std::lock_guard guard(d.endingMutex);
    if (d.lockFd >= 0)
        ::close(d.lockFd);
    d.lockFd = -1;
    d.lockHeld = false;
    d.instance.release();
    d.ending.release();
}

long VekCookie::lockHolder() const {
    const Impl& d = *_impl;
    struct stat locked {};
    const bool lockFile = ::stat(d.lockPath.c_str(), &locked) == 0;
    switch (d.refusedBy) {
    case Impl::RefusedBy::Nothing: return 0;
    case Impl::RefusedBy::Name:
        // The name's socket is found among the descriptors of the user's
        // processes; one of another user is found by the lock file it
        // holds beside it, which the system lists with its holder.
        if (const long holder = instanceNameHolder(instanceName()); holder > 0)
            return holder;
        return lockFile ? engine::file::flockHolderOf(locked) : 0;
    case Impl::RefusedBy::File: break;
    }
    return lockFile ? engine::file::flockHolderOf(locked) : 0;
}

std::string VekCookie::refusedBy() const {
    const Impl& d = *_impl;
    switch (d.refusedBy) {
    case Impl::RefusedBy::Nothing: return std::string();
    case Impl::RefusedBy::Name: return "the installation's name " + instanceName();
    case Impl::RefusedBy::File: break;
    }
    return "the lock file " + d.lockPath;
}

std::string VekCookie::instanceName() const { return script::instanceName(_impl->identity, dataFolder()); }

std::string alreadyRunningText(long holder, const std::string& held) {
    std::string text = kAlreadyRunningMessage;
    if (holder > 0)
        text += " Its process: " + engine::file::processText(holder) +
                (engine::file::processEnding(holder) ? " (ending)" : "");
    else
        text += " Its process cannot be found (it is another user's, or it is ending)";
    if (!held.empty())
        text += "; it holds " + held;
    return text + ".";
}

const std::string& VekCookie::lockFailure() const { return _impl->lockFailure; }
bool VekCookie::lockFailedInFolder() const { return _impl->lockFailedInFolder; }

namespace {

// Why file bytes that passed no check hold no payload.
std::string unsealFailure(const std::string& bytes) {
    if (bytes.empty())
        return "the file is empty";
    if (bytes.find_first_not_of('\0') == std::string::npos)
        return "the file holds only zero bytes (" + std::to_string(bytes.size()) + ")";
    return "the file is damaged: its " + std::to_string(bytes.size()) +
           " bytes are no sealed payload (torn, or sealed by another installation)";
}

}  // namespace

std::optional<std::string> VekCookie::read(std::string* why) {
    Impl& d = *_impl;
    const std::string folder = dataFolder();
    // Builds of this installation that ran from the staging folder before
    // it was told its installation kept the game's value under that
    // folder's identity: while that file is the newer, it is the value, and
    // the next save moves it to the installation's own file.
    if (!d.earlierFileName.empty()) {
        const std::string earlier = folder + d.earlierFileName;
        const std::string own = folder + d.fileName;
        bool earlierIsNewer = false;
        if (engine::file::dataFolderHoldRefusal(earlier).empty()) {
            const StoreSave earlierSave = saveOf(earlier, d.earlierChain);
            const StoreSave ownSave = saveOf(own, d.chain);
            d.noteSaveCount(std::max(earlierSave.count, ownSave.count));
            earlierIsNewer = laterSave(earlierSave, ownSave);
        }
        if (earlierIsNewer) {
            if (!std::exchange(d.earlierSaid, true))
                engine::log::messageLine("store: " + earlier + ", written by an earlier build run from " +
                                         ownProgramFolder() + ", is newer than the installation's " + folder +
                                         d.fileName + ": it is read; the next save goes to the installation's");
            return readSealed(earlier, d.earlierChain, why);
        }
    }
    return readSealed(folder + d.fileName, d.chain, why);
}

StoreSave VekCookie::saveOf(const std::string& path, const CookieChain& chain) const {
    StoreSave save;
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
        return save;
    save.there = true;
    save.written = file.st_mtim;
    save.count = saveCountOf(path, chain);
    return save;
}

uint32_t VekCookie::saveCountOf(const std::string& path, const CookieChain& chain) const {
    std::string bytes;
    if (private_file::readBounded(path, _impl->settings.maxFileBytes, bytes) != private_file::ReadStatus::Ok)
        return 0;
    uint32_t count = 0;
    return unsealCookie(bytes, chain, _impl->settings, &count) ? count : 0;
}

uint32_t VekCookie::nextSaveCount() {
    Impl& d = *_impl;
    if (!d.saveCountKnown) {
        const std::string folder = dataFolder();
        uint32_t seen = saveCountOf(folder + d.fileName, d.chain);
        if (!d.earlierFileName.empty() && engine::file::dataFolderHoldRefusal(folder + d.earlierFileName).empty())
            seen = std::max(seen, saveCountOf(folder + d.earlierFileName, d.earlierChain));
        d.noteSaveCount(seen);
    }
    // The counts this store reserved are its own to seal; a sequence moved
    // on by another store is above them all.
    d.sequenceSeen = readSaveSequence(dataFolder());
    if (d.sequenceSeen != d.sequenceReserved)
        d.noteSaveCount(d.sequenceSeen);
    // At the top of the range the count stays: the files' times tell them apart then.
    return d.saveCount == UINT32_MAX ? d.saveCount : d.saveCount + 1;
}

std::optional<std::string> VekCookie::readSealed(const std::string& path, const CookieChain& chain,
                                                 std::string* why) {
    Impl& d = *_impl;
    auto unread = [&](std::string reason) -> std::optional<std::string> {
        engine::log::error("can't read file " + path + ": " + reason);
        if (why)
            *why = std::move(reason);
        return std::nullopt;
    };
    if (std::string refused = engine::file::dataFolderHoldRefusal(path); !refused.empty())
        return unread(std::move(refused));
    std::string bytes;
    int errorNumber = 0;
    switch (private_file::readBounded(path, d.settings.maxFileBytes, bytes, &errorNumber)) {
    case private_file::ReadStatus::Ok: break;
    case private_file::ReadStatus::Failed: return unread(private_file::readFailureText(errorNumber));
    case private_file::ReadStatus::Missing: return std::string();
    case private_file::ReadStatus::TooLarge:
        return unread("the file is larger than the cookie size limit (" + std::to_string(d.settings.maxFileBytes) +
                      " bytes)");
    }
    uint32_t count = 0;
    std::optional<std::string> payload = unsealCookie(bytes, chain, d.settings, &count);
    if (!payload)
        return unread(unsealFailure(bytes));
    d.noteSaveCount(count);
    return payload;
}

std::string VekCookie::load() { return read().value_or(std::string()); }

bool VekCookie::save(const std::string& payload, std::string* why) {
    Impl& d = *_impl;
    const std::string folder = dataFolder();
    auto refuse = [&](const std::string& reason) {
        engine::log::error(reason);
        if (why)
            *why = reason;
        return false;
    };
    if (sealedCookieSize(payload.size()) > d.settings.maxFileBytes)
        return refuse("can't write file " + folder + d.fileName + ": " + std::to_string(payload.size()) +
                      " bytes exceed the cookie size limit");
    // Made only when missing: a folder another process keeps (the store is
    // still this process's own) is there, and making nothing is no write of it.
    std::string error;
    struct stat info {};
    const bool there = !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    if (!there && !private_file::ensureFolder(folder, d.settings.folderMode, &error))
        return refuse(error);
    // A payload at the size limit is sealed without its count (its eight
    // more bytes would pass the limit).
    const uint32_t count = countedCookieSize(payload.size()) <= d.settings.maxFileBytes ? nextSaveCount() : 0;
    switch (private_file::writeAtomically(folder, d.fileName, sealCookie(payload, d.chain, d.settings, count),
                                          d.settings.fileMode, &error)) {
    case private_file::WriteResult::Replaced:
        d.noteSaveCount(count);
        d.sequenceReserved = reserveSaveCounts(folder, count, d.sequenceSeen, d.settings.fileMode);
        return true;
    // The new store is what every later read finds: saved, with a warning.
    case private_file::WriteResult::ReplacedNotFlushed:
        d.noteSaveCount(count);
        d.sequenceReserved = reserveSaveCounts(folder, count, d.sequenceSeen, d.settings.fileMode);
        engine::log::warning("%s", error.c_str());
        return true;
    case private_file::WriteResult::Failed: break;
    }
    return refuse(error);
}

const std::string& VekCookie::fileName() const { return _impl->fileName; }
const std::string& VekCookie::lockName() const { return _impl->lockName; }
const std::string& VekCookie::lockPath() const { return _impl->lockPath; }
bool VekCookie::lockHeld() const { return _impl->lockHeld; }

std::shared_ptr<VekCookie> VekCookie::instance() {
    std::lock_guard<std::mutex> guard(instanceMutex());
    return instanceSlot();
}

void VekCookie::setInstance(std::shared_ptr<VekCookie> store) {
    {
        std::lock_guard<std::mutex> guard(instanceMutex());
        instanceSlot().swap(store);
    }
    // `store` now holds the previous one, released here outside the guard.
}

}  // namespace script
