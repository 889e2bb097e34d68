#include "engine/fs/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "engine/fs/data_folder_guard.h"
#include "engine/fs/data_folder_hold.h"
#include "engine/fs/folder_flush.h"
#include "engine/fs/temporary_files.h"

namespace engine::file {
namespace {

std::string describe(const std::string& what, const std::string& path, int errorNumber) {
    return what + " " + path + ": " + std::strerror(errorNumber);
}

void setError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Whether the file `name` of the folder open as `folderFd` holds exactly
// the bytes (false when it cannot be read).
bool holds(int folderFd, const std::string& name, std::string_view bytes) {
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string found;
    char chunk[4096];
    bool whole = false;
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            whole = got == 0;
            break;
        }
        found.append(chunk, static_cast<size_t>(got));
        if (found.size() > bytes.size())
            break;
    }
    ::close(fd);
    return whole && found == bytes;
}

std::string nameIn(const std::string& folder, const std::string& path) { return path.substr(folder.size()); }

// What a rename that reported a failure left. A failing disk may answer
// with an error after making it, so it is taken as made on evidence alone:
// the folder opened anew, still the data folder of the start, no longer
// holding the temporary, and its file holding the new bytes. A temporary
// missing from the path is no evidence by itself: a disk unmounted, or a
// folder moved away, takes it off the path as well, with nothing renamed;
// and a rename that did not find its source (ENOENT) renamed nothing.
struct FailedRename {
    bool made = false;
    std::string whyNot;  // why it is not taken as made, beyond the rename's own error ("" for none)
    std::string flushed;  // once made: "" when the folder was flushed, else why not
};

// `holdsNew` says whether the folder's file holds the new content.
FailedRename judgeFailedRename(const std::string& folder, const std::string& temporary, const std::string& name,
                               const std::function<bool(int folderFd)>& holdsNew, int renameError) {
    FailedRename judged;
    if (renameError == ENOENT)
        return judged;
    const std::string shown = folder.empty() ? "." : folder;
    const int folderFd = ::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        judged.whyNot = describe("can't open folder", shown, errno);
        return judged;
    }
    struct stat info {};
    const bool temporaryGone = ::fstatat(folderFd, temporary.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0;
    if (std::string moved = dataFolderMoved(folder + name); !moved.empty())
        judged.whyNot = std::move(moved);
    else if (temporaryGone && holdsNew(folderFd))
        judged.made = true;
    else if (temporaryGone)
        judged.whyNot = "its temporary file is gone, but the file does not hold the new content";
    if (judged.made && ::fsync(folderFd) != 0)
        judged.flushed = describe("can't flush folder", shown, errno);
    ::close(folderFd);
    return judged;
}

}  // namespace

namespace {

// A temporary of folder + name made as temporary_files.h says, open for
// writing with `mode`; -1 with `error` set when it cannot be made.
int createTemporary(const std::string& folder, const std::string& name, mode_t mode, std::string& temporaryPath,
                    std::string* error) {
    // Asked for the file itself: a folder this process does not keep may
    // still hold a file of its own (data_folder_hold.h).
    const std::string target = folder + name;
    if (const std::string moved = dataFolderMoved(target); !moved.empty()) {
        setError(error, "can't write " + target + ": " + moved);
        return -1;
    }
    // A hidden name unique to this write, so that concurrent writers and
    // leftovers of a crash never collide with the real file; its shape is
    // the one that the start clears of crash leftovers.
    const std::string pattern = temporaryTemplate(folder, name);
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, describe("can't create file", pattern, errno));
        return -1;
    }
    temporaryPath.assign(temporary.data());
    if (::fchmod(fd, mode) != 0) {
        setError(error, describe("can't set the mode of", target, errno));
        ::close(fd);
        ::unlink(temporaryPath.c_str());
        return -1;
    }
    return fd;
}

// The temporary's end: flushed, closed, renamed over folder + name and the
// folder flushed. The temporary is gone afterwards unless a disk that left
// the path keeps it.
WriteResult finishReplacement(int fd, const std::string& temporaryPath, const std::string& folder,
                              const std::string& name, const std::function<bool(int folderFd)>& holdsNew,
                              std::string* error) {
    const std::string target = folder + name;
    auto fail = [&](const char* what, int errorNumber, bool open) {
        if (open)
            ::close(fd);
        ::unlink(temporaryPath.c_str());
        setError(error, describe(what, target, errorNumber));
        return WriteResult::Failed;
    };
    if (::fsync(fd) != 0)
        return fail("can't flush", errno, true);
    if (::close(fd) != 0)
        return fail("can't close", errno, false);
    if (::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        const FailedRename judged = judgeFailedRename(folder, nameIn(folder, temporaryPath), name, holdsNew, renameError);
        if (!judged.made) {
            // A temporary on a disk that left the path stays there, as a
            // crash's does, for the next start to clear.
            const WriteResult failed = fail("can't replace", renameError, false);
            if (error && !judged.whyNot.empty())
                *error += "; " + judged.whyNot;
            return failed;
        }
        // The new content is in place although the disk denied it: the
        // disk's word on the folder is not to be trusted, flushed or not.
        setError(error, describe("replaced " + target + " although the rename reported", "a failure", renameError) +
                            (judged.flushed.empty() ? "" : "; " + judged.flushed));
        return WriteResult::ReplacedNotFlushed;
    }
    // From here on the new content is in place: a failure only leaves the
    // rename at the mercy of a power cut.
    if (const std::string flushed = flushFolder(folder); !flushed.empty()) {
        setError(error, "replaced " + target + " but " + flushed);
        return WriteResult::ReplacedNotFlushed;
    }
    return WriteResult::Replaced;
}

}  // namespace

WriteResult writeAtomically(const std::string& folder, const std::string& name, std::string_view bytes, mode_t mode,
                            std::string* error) {
    // From the folder's check until the file is in place: a let-go of the
    // folder waits for it.
    const DataFolderWrite underWay;
    std::string temporaryPath;
    const int fd = createTemporary(folder, name, mode, temporaryPath, error);
    if (fd < 0)
        return WriteResult::Failed;
    if (!writeAll(fd, bytes)) {
        setError(error, describe("can't write", folder + name, errno));
        ::close(fd);
        ::unlink(temporaryPath.c_str());
        return WriteResult::Failed;
    }
    return finishReplacement(
        fd, temporaryPath, folder, name, [&](int folderFd) { return holds(folderFd, name, bytes); }, error);
}

StreamedReplacement::StreamedReplacement(std::string folder, std::string name, mode_t mode)
    : _folder(std::move(folder)), _name(std::move(name)), _mode(mode) {}

StreamedReplacement::~StreamedReplacement() { drop(); }

void StreamedReplacement::drop() {
    if (_fd < 0)
        return;
    ::close(_fd);
    ::unlink(_temporaryPath.c_str());
    _fd = -1;
}

bool StreamedReplacement::open(std::string* error) {
    drop();
    _written = 0;
    const DataFolderWrite underWay;
    _fd = createTemporary(_folder, _name, _mode, _temporaryPath, error);
    return _fd >= 0;
}

bool StreamedReplacement::append(std::string_view bytes, std::string* error) {
    if (_fd < 0) {
        setError(error, "can't write " + _folder + _name + ": no temporary file is open");
        return false;
    }
    if (!writeAll(_fd, bytes)) {
        setError(error, describe("can't write", _folder + _name, errno));
        drop();
        return false;
    }
    _written += bytes.size();
    return true;
}

WriteResult StreamedReplacement::commit(std::string* error) {
    if (_fd < 0) {
        setError(error, "can't write " + _folder + _name + ": no temporary file is open");
        return WriteResult::Failed;
    }
    // The bytes came over a long time; the folder is checked again, and not
    // let go, from here until the file is in place.
    const DataFolderWrite underWay;
    if (const std::string moved = dataFolderMoved(_folder + _name); !moved.empty()) {
        setError(error, "can't write " + _folder + _name + ": " + moved);
        drop();
        return WriteResult::Failed;
    }
    // The evidence of a rename that reported a failure: the file is the
    // very one that was written.
    struct stat written {};
    const bool known = ::fstat(_fd, &written) == 0;
    const auto isWritten = [&](int folderFd) {
        struct stat found {};
        return known && ::fstatat(folderFd, _name.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0 &&
               found.st_dev == written.st_dev && found.st_ino == written.st_ino;
    };
    const int fd = std::exchange(_fd, -1);
    return finishReplacement(fd, _temporaryPath, _folder, _name, isWritten, error);
}

}  // namespace engine::file
