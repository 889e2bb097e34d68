/*
 * Runs code on a thread of its own under a seccomp filter, so that its file calls stop in the
 * kernel until the thread that called run() answers them. The watched thread installs the filter
 * and hands over the listener descriptor; Watcher then receives the calls, works out through /proc
 * and the caller's memory which files they name, and records those on the chosen folder. The
 * position in that record picks the call to fail or to hold. Other calls continue unchanged, save
 * flushes that are to be slowed. After the thread is joined, run() passes on its exception or
 * returns the record.
 */
#include "file_call_faults.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <stddef.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <chrono>
#include <limits>
#include <regex>
#include <stdexcept>
#include <thread>

namespace test_support {
namespace {

#if defined(__x86_64__)
// System call numbers differ between architectures, so the filter compares this value before it
// looks at a number.
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
#error "the file call watcher knows the system calls of x86-64 and AArch64 only"
#endif

// Where a call names its file: a descriptor, or a path (absolute, or
// relative to a folder's descriptor or to the current folder).
struct Operand {
    int fdArgument = -1;    // the argument holding a descriptor of the file
    int pathArgument = -1;  // the argument holding a path
    int folderArgument = -1;  // the argument holding the descriptor `pathArgument` is relative to
};

// One row of the table from which both the filter and the watcher work. The order of the operands
// decides what is recorded: the first becomes the call's path, the second its target.
struct CallShape {
    long number;
    const char* name;
    std::vector<Operand> operands;
    // Calls on descriptors 0 to 2 (the test's own output) are let through in
    // the kernel.
    bool onDescriptor;
};

Operand fd(int at) { return {at, -1, -1}; }
Operand path(int at) { return {-1, at, -1}; }
Operand pathAt(int folder, int at) { return {-1, at, folder}; }

// The name is the number's own suffix as text, so SYS_fsync is recorded as "fsync".
// unflushedReplacements compares these names.
#define VEK_CALL(nr, ...) CallShape{SYS_##nr, #nr, __VA_ARGS__}

// Every call that reads, writes, flushes, closes, creates, names, removes or
// describes a file. Locks, seeks and memory maps are not a disk's faults.
const std::vector<CallShape>& callShapes() {
    // Argument positions follow the system call, not the libc function. symlinkat and symlink list
    // just the link being made, as the text it points to is content and not a file the call
    // touches. The older calls without a folder descriptor stand under SYS_open because AArch64
    // does not have them.
    static const std::vector<CallShape> shapes = {
        VEK_CALL(read, {fd(0)}, true),
        VEK_CALL(pread64, {fd(0)}, true),
        VEK_CALL(readv, {fd(0)}, true),
        VEK_CALL(preadv, {fd(0)}, true),
        VEK_CALL(preadv2, {fd(0)}, true),
        VEK_CALL(write, {fd(0)}, true),
        VEK_CALL(pwrite64, {fd(0)}, true),
        VEK_CALL(writev, {fd(0)}, true),
        VEK_CALL(pwritev, {fd(0)}, true),
        VEK_CALL(pwritev2, {fd(0)}, true),
        VEK_CALL(fsync, {fd(0)}, true),
        VEK_CALL(fdatasync, {fd(0)}, true),
        VEK_CALL(sync_file_range, {fd(0)}, true),
        VEK_CALL(close, {fd(0)}, true),
        VEK_CALL(fchmod, {fd(0)}, true),
        VEK_CALL(fchown, {fd(0)}, true),
        VEK_CALL(ftruncate, {fd(0)}, true),
        VEK_CALL(fallocate, {fd(0)}, true),
        VEK_CALL(fstat, {fd(0)}, true),
        VEK_CALL(getdents64, {fd(0)}, true),
        VEK_CALL(copy_file_range, {fd(0), fd(2)}, false),
        VEK_CALL(sendfile, {fd(0), fd(1)}, false),
        VEK_CALL(openat, {pathAt(0, 1)}, false),
        VEK_CALL(openat2, {pathAt(0, 1)}, false),
        VEK_CALL(renameat, {pathAt(0, 1), pathAt(2, 3)}, false),
        VEK_CALL(renameat2, {pathAt(0, 1), pathAt(2, 3)}, false),
        VEK_CALL(unlinkat, {pathAt(0, 1)}, false),
        VEK_CALL(mkdirat, {pathAt(0, 1)}, false),
        VEK_CALL(linkat, {pathAt(0, 1), pathAt(2, 3)}, false),
        VEK_CALL(symlinkat, {pathAt(1, 2)}, false),
        VEK_CALL(fchmodat, {pathAt(0, 1)}, false),
        VEK_CALL(fchownat, {pathAt(0, 1)}, false),
        VEK_CALL(newfstatat, {pathAt(0, 1)}, false),
        VEK_CALL(statx, {pathAt(0, 1)}, false),
        VEK_CALL(faccessat, {pathAt(0, 1)}, false),
        VEK_CALL(faccessat2, {pathAt(0, 1)}, false),
        VEK_CALL(readlinkat, {pathAt(0, 1)}, false),
        VEK_CALL(utimensat, {pathAt(0, 1)}, false),
        VEK_CALL(truncate, {path(0)}, false),
#ifdef SYS_open
        VEK_CALL(open, {path(0)}, false),
        VEK_CALL(creat, {path(0)}, false),
        VEK_CALL(rename, {path(0), path(1)}, false),
        VEK_CALL(unlink, {path(0)}, false),
        VEK_CALL(mkdir, {path(0)}, false),
        VEK_CALL(rmdir, {path(0)}, false),
        VEK_CALL(link, {path(0), path(1)}, false),
        VEK_CALL(symlink, {path(1)}, false),
        VEK_CALL(chmod, {path(0)}, false),
        VEK_CALL(chown, {path(0)}, false),
        VEK_CALL(lchown, {path(0)}, false),
        VEK_CALL(stat, {path(0)}, false),
        VEK_CALL(lstat, {path(0)}, false),
        VEK_CALL(access, {path(0)}, false),
        VEK_CALL(readlink, {path(0)}, false),
#endif
    };
    return shapes;
}

#undef VEK_CALL

// The flags are taken where they are passed in a register; creat has none and gets the ones it
// stands for. openat2 keeps its flags in a struct in the caller's memory and yields 0, as do calls
// that open nothing. A 0 therefore does not tell a read-only open from the rest.
int openFlagsOf(const CallShape& shape, const seccomp_data& data) {
    if (shape.number == SYS_openat)
        return static_cast<int>(data.args[2]);
#ifdef SYS_open
    if (shape.number == SYS_open)
        return static_cast<int>(data.args[1]);
    if (shape.number == SYS_creat)
        return O_CREAT | O_WRONLY | O_TRUNC;
#endif
    return 0;
}

const CallShape* shapeOf(long number) {
    for (const CallShape& shape : callShapes())
        if (shape.number == number)
            return &shape;
    return nullptr;
}

// The filter: the calls above go to the watcher, except those on the
// standard descriptors; everything else goes through.
std::vector<sock_filter> filterProgram() {
    std::vector<sock_filter> program;
    const auto& shapes = callShapes();
    // Layout (jumps go forward only): load the arch, check it, load the
    // number, one jump per call, allow; then the standard-descriptor check
    // (load the first argument's low half, compare), allow, notify.
    const size_t first = 3;
    // With 10 calls the jumps take places 3 to 12, `allow` is 13, `descriptorCheck` 14 and
    // `notify` 17. The instructions pushed below must keep to these places, since the jumps are
    // computed from them.
    const size_t allow = first + shapes.size();
    const size_t descriptorCheck = allow + 1;
    const size_t notify = descriptorCheck + 3;
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    // A jump counts from the instruction after it: from place 1, an offset of `allow` - 2 lands on
    // `allow`. A call made under another architecture goes through unwatched, as its numbers would
    // mean other calls.
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 0, static_cast<uint8_t>(allow - 2)));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (size_t i = 0; i < shapes.size(); ++i) {
        const size_t at = first + i;
        const size_t target = shapes[i].onDescriptor ? descriptorCheck : notify;
        // The offset is a single byte, so a target can lie at most 255 instructions ahead; the
        // cast would cut a larger one short. A number that does not match falls to the next
        // comparison and, after the last, to `allow`.
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(shapes[i].number),
                                   static_cast<uint8_t>(target - at - 1), 0));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])));
    // The comparison is unsigned: 3 and above skip one instruction to the notification, 0 to 2
    // fall into the allow. A descriptor of -1 counts as a large number and reaches the watcher.
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 3, 1, 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    return program;
}

// Returns the listener's descriptor, or -1 with errno set. Without the no-new-privileges bit an
// unprivileged thread may not install a filter. Both hold for the calling thread and what it
// starts later, and cannot be taken off again, which is why run() uses a thread that ends
// afterwards. The watcher's own thread stays unfiltered; otherwise its file calls would wait for
// itself.
int installFilter() {
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return -1;
    std::vector<sock_filter> program = filterProgram();
    sock_fprog prog{static_cast<unsigned short>(program.size()), program.data()};
    return static_cast<int>(::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &prog));
}

// readlink adds no terminating zero, so the text is built from the returned length. A link that
// cannot be read gives an empty string.
std::string linkTarget(const std::string& link) {
    char buffer[4096];
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    return length < 0 ? std::string() : std::string(buffer, static_cast<size_t>(length));
}

// The caller is blocked in the call: a thread of this process or of a
// program it started, read through /proc and process_vm_readv.
struct Caller {
    pid_t pid;
    std::string proc() const { return "/proc/" + std::to_string(pid); }
    // For a pipe or a socket the link holds a name such as "pipe:[123]", which lies below no
    // folder, so calls on it are not recorded.
    std::string pathOfDescriptor(long fd) const { return linkTarget(proc() + "/fd/" + std::to_string(fd)); }
    // The text at `address`, read page by page up to its end or 4096 bytes.
    std::optional<std::string> text(uint64_t address) const {
        if (address == 0)
            return std::nullopt;
        std::string text;
        constexpr size_t kPage = 4096;
        while (text.size() < 4096) {
            char chunk[kPage];
            // Each read stops at a page boundary, because the page after the text may not be
            // mapped and would spoil a read across it. At address 8176 the first read takes 16
            // bytes, the next starts at 8192 with a whole page.
            const size_t room = kPage - address % kPage;
            iovec local{chunk, room};
            iovec remote{reinterpret_cast<void*>(address), room};
            const ssize_t got = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
            if (got <= 0)
                break;
            const size_t length = ::strnlen(chunk, static_cast<size_t>(got));
            text.append(chunk, length);
            if (length < static_cast<size_t>(got))
                break;
            address += static_cast<uint64_t>(got);
        }
        return text;
    }
    // The notification carries a thread's id, while getpid gives the process's. Tgid in the status
    // file links the two: thread 4321 of process 4300 shows 4300. If the thread is gone, the
    // answer is false.
    bool inThisProcess() const {
        std::ifstream status(proc() + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("Tgid:", 0) == 0)
                return std::stol(line.substr(5)) == ::getpid();
        return false;
    }
};

// Gives the absolute path of a name argument. A null name, as utimensat takes it for a
// descriptor's own file, and an empty one both mean the base itself. "a/../b" relative to /tmp/t
// becomes /tmp/t/b; the clean-up works on the text alone and does not follow symbolic links.
std::string resolve(const Caller& caller, long folderFd, uint64_t nameAddress) {
    const std::optional<std::string> text = caller.text(nameAddress);
    if (!text)
        return caller.pathOfDescriptor(folderFd);
    if (!text->empty() && (*text)[0] == '/')
        return std::filesystem::path(*text).lexically_normal().string();
    // The register may hold AT_FDCWD as a 32-bit value without its sign extended; the cast to int
    // makes it negative again, so that the comparison holds.
    const std::string base = static_cast<int>(folderFd) == AT_FDCWD ? linkTarget(caller.proc() + "/cwd")
                                                                     : caller.pathOfDescriptor(folderFd);
    if (text->empty())
        return base;
    return (std::filesystem::path(base) / *text).lexically_normal().string();
}

// The paths a call names.
std::vector<std::string> pathsOf(const Caller& caller, const CallShape& shape, const seccomp_data& data) {
    std::vector<std::string> paths;
    for (const Operand& operand : shape.operands) {
        if (operand.fdArgument >= 0)
            paths.push_back(caller.pathOfDescriptor(static_cast<long>(data.args[operand.fdArgument])));
        else
            paths.push_back(resolve(caller,
                                    operand.folderArgument >= 0 ? static_cast<long>(data.args[operand.folderArgument])
                                                                : AT_FDCWD,
                                    data.args[operand.pathArgument]));
    }
    return paths;
}

// `path` below `folder` ("" for the folder itself), or false.
bool below(const std::string& folder, const std::string& path, std::string& relative) {
    if (path == folder) {
        relative.clear();
        return true;
    }
    // The character after the prefix must be a separator, or /tmp/ab would count as lying below
    // /tmp/a.
    if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/') {
        relative = path.substr(folder.size() + 1);
        return true;
    }
    return false;
}

// Leaves "/" itself as it is, so the root does not become an empty string.
std::string withoutSeparator(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Serves one run: it owns the record and the replies held back, but not the listener. `slow` and
// `meanwhile` belong to the caller of the constructor and must outlive it.
class Watcher {
public:
    Watcher(std::vector<std::string> folders, int failAt, int error, Fault fault, SlowFlushes* slow, int holdAt,
            const std::function<void()>& meanwhile)
        : _folders(std::move(folders)),
          _failAt(failAt),
          _error(error),
          _fault(fault),
          _slow(slow),
          _holdAt(holdAt),
          _meanwhile(meanwhile) {
        seccomp_notif_sizes sizes{};
        if (::syscall(SYS_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0)
            throw std::runtime_error("no seccomp notifications here");
        // The running kernel may use larger structures than the headers this was built with, so
        // the buffers take the larger of the two sizes.
        _request.resize(std::max<size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
        _response.resize(std::max<size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
    }

    // Answers the listener's calls until `done` is set and none is waiting;
    // the slowed flushes once their time has come, or at the end.
    void serve(int listener, const std::atomic<bool>& done) {
        for (;;) {
            sendDue(listener, false);
            pollfd waiting{listener, POLLIN, 0};
            // The 20 ms limit lets the loop notice `done` and flushes that have come due while no
            // call arrives. A slowed flush can therefore be answered up to about that much late.
            const int ready = ::poll(&waiting, 1, 20);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0 || !(waiting.revents & POLLIN)) {
                if (done.load() || (waiting.revents & (POLLHUP | POLLERR))) {
                    sendDue(listener, true);
                    return;
                }
                continue;
            }
            answerOne(listener);
        }
    }

    std::vector<FileCall> calls;
    // The chosen call when it could not be made before its failure.
    std::string notMade;

private:
    void answerOne(int listener) {
        auto* request = reinterpret_cast<seccomp_notif*>(_request.data());
        auto* response = reinterpret_cast<seccomp_notif_resp*>(_response.data());
        // The kernel refuses to fill a request buffer that is not zeroed, and the buffer still
        // holds the call before.
        std::memset(_request.data(), 0, _request.size());
        if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, request) != 0)
            return;  // the caller was interrupted and gave up its call
        std::memset(_response.data(), 0, _response.size());
        response->id = request->id;
        // The default answer lets the kernel carry out the call as the caller made it. It goes
        // with an error and a value of zero, hence the cleared buffer.
        response->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        const CallShape* shape = shapeOf(request->data.nr);
        const Caller caller{static_cast<pid_t>(request->pid)};
        const size_t countedBefore = calls.size();
        std::vector<std::string> paths;
        // count() returns true just for the call to fail, so the growth of `calls` is what shows
        // that this one was recorded at all.
        const bool chosen = shape && count(caller, *shape, request->data, paths);
        // `meanwhile` runs here, on the watcher's thread, while the caller is stopped just before
        // its call takes effect. It may use files itself, but must not wait for watched code that
        // needs another of its calls answered.
        if (_meanwhile && calls.size() > countedBefore && static_cast<int>(calls.size()) - 1 == _holdAt)
            _meanwhile();
        if (chosen) {
            // With AfterTheCall the change is made first and then reported as failed, so the
            // caller sees an error although, say, the rename took place. Otherwise the call has no
            // effect. A call that cannot be made here is still failed, and run() reports it at the
            // end.
            if (_fault == Fault::AfterTheCall && !makeForTheCaller(*shape, request->data, paths))
                notMade = shape->name;
            // An error is accepted only without the continue flag. It is passed negated: EIO makes
            // the caller's function return -1 with errno set to EIO.
            response->flags = 0;
            response->error = -_error;
            // The system releases a descriptor even when its close fails
            // (a program's own stays open: only its process could close it).
            if (shape->number == SYS_close && caller.inThisProcess())
                ::close(static_cast<int>(request->data.args[0]));
        }
        // A failed call has its flags at 0 and is not slowed. The test on `calls` keeps flushes
        // outside the folder at full speed and also ensures that `shape` is not null.
        if (response->flags != 0 && calls.size() > countedBefore && slowed(*shape)) {
            ++_slow->held;
            // Without a delay the flush waits until serve() ends, which comes after the watched
            // code has returned. That code must therefore not wait for such a flush itself, or
            // neither side would go on.
            const auto due = _slow->delay.count() > 0 ? std::chrono::steady_clock::now() + _slow->delay
                                                      : std::chrono::steady_clock::time_point::max();
            // The reply is copied because the next call reuses the buffer. It carries the
            // request's id, so replies can go out in another order than the calls came in.
            _parked.push_back({_response, due});
            return;
        }
        ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, response);
    }

    bool slowed(const CallShape& shape) const {
        return _slow && _slow->on.load() && (shape.number == SYS_fsync || shape.number == SYS_fdatasync);
    }

    // The slowed flushes whose time has come, or all of them. A caller that
    // is gone meanwhile makes the answer fail, which is no harm.
    void sendDue(int listener, bool all) {
        const auto now = std::chrono::steady_clock::now();
        for (auto it = _parked.begin(); it != _parked.end();) {
            if (!all && it->due > now) {
                ++it;
                continue;
            }
            ::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, it->response.data());
            it = _parked.erase(it);
        }
    }

    struct Parked {
        std::vector<unsigned char> response;
        std::chrono::steady_clock::time_point due;
    };

    // Makes the call here, on the absolute paths it names (the caller's
    // folder and descriptors already resolved); false when it is not a call
    // made so.
    static bool makeForTheCaller(const CallShape& shape, const seccomp_data& data,
                                 const std::vector<std::string>& paths) {
        const long number = shape.number;
        // The position of the mode is given by the caller of the lambda, since mkdirat has it one
        // argument later than mkdir.
        const auto mode = [&](int at) { return static_cast<mode_t>(data.args[at]); };
        if (number == SYS_renameat || number == SYS_renameat2) {
            // Both renames go through renameat2, which acts like renameat when the flags are 0.
            // The results of the calls in this function are ignored: the caller gets the chosen
            // error either way.
            const unsigned flags = number == SYS_renameat2 ? static_cast<unsigned>(data.args[4]) : 0;
            ::syscall(SYS_renameat2, AT_FDCWD, paths[0].c_str(), AT_FDCWD, paths[1].c_str(), flags);
            return true;
        }
        if (number == SYS_unlinkat) {
            ::unlinkat(AT_FDCWD, paths[0].c_str(), static_cast<int>(data.args[2]));
            return true;
        }
        if (number == SYS_mkdirat) {
            ::mkdir(paths[0].c_str(), mode(2));
            return true;
        }
#ifdef SYS_open
        if (number == SYS_rename) {
            ::rename(paths[0].c_str(), paths[1].c_str());
            return true;
        }
        if (number == SYS_unlink) {
            ::unlink(paths[0].c_str());
            return true;
        }
        if (number == SYS_mkdir) {
            ::mkdir(paths[0].c_str(), mode(1));
            return true;
        }
        if (number == SYS_rmdir) {
            ::rmdir(paths[0].c_str());
            return true;
        }
#endif
        // Reads, writes, flushes and opens end here, as they act on a descriptor or buffer of the
        // caller and not just on paths.
        return false;
    }

    // Records the call when it is on the folder; true when it is the one to
    // fail. `paths` gets the paths it names.
    bool count(const Caller& caller, const CallShape& shape, const seccomp_data& data,
               std::vector<std::string>& paths) {
        paths = pathsOf(caller, shape, data);
        std::vector<std::string> relatives(paths.size());
        bool watched = false;
        for (size_t i = 0; i < paths.size(); ++i) {
            bool inside = false;
            // The search stops at the first folder that matches, so a later one does not overwrite
            // the relative path already found.
            for (const std::string& folder : _folders)
                inside = inside || below(folder, paths[i], relatives[i]);
            // A rename from /tmp/t/a to /var/b, with /tmp/t watched, is recorded as "a" and
            // "/var/b": one operand inside is enough, and the other keeps its absolute path.
            if (!inside)
                relatives[i] = paths[i];
            watched = watched || inside;
        }
        if (!watched)
            return false;
        calls.push_back({shape.name, relatives[0], relatives.size() > 1 ? relatives[1] : std::string(),
                         openFlagsOf(shape, data)});
        // Positions start at 0 and count recorded calls alone, so 2 fails the third call on the
        // folder. A negative position matches none.
        return static_cast<int>(calls.size()) - 1 == _failAt;
    }

    std::vector<std::string> _folders;
    int _failAt;
    int _error;
    Fault _fault;
    SlowFlushes* _slow;
    int _holdAt;
    // A reference, not a copy: the function handed to the constructor must live as long as the
    // watcher.
    const std::function<void()>& _meanwhile;
    std::vector<Parked> _parked;
    std::vector<unsigned char> _request;
    std::vector<unsigned char> _response;
};

}  // namespace

// Hides the six random characters of a temporary name, so that descriptions from two runs can be
// compared: "save/.game.dat.Ab12Cd" is shown as "save/.game.dat.*". An empty path, the folder
// itself, is shown as ".".
std::string FileCall::describe() const {
    static const std::regex temporary(R"((^|/)\.([^/]+)\.[A-Za-z0-9]{6}$)");
    auto shown = [](const std::string& path) {
        return std::regex_replace(path.empty() ? std::string(".") : path, temporary, "$1.$2.*");
    };
    return call + " " + shown(path) + (target.empty() ? "" : " " + shown(target));
}

// A trailing separator has to go, because below() expects the separator right after the folder's
// last character.
FileCallFaults::FileCallFaults(std::string folder) : _folder(withoutSeparator(std::move(folder))) {}

std::vector<FileCall> FileCallFaults::run(const std::function<void()>& code, int failAt, int error,
                                          Fault fault) const {
    std::vector<std::string> folders{_folder};
    std::error_code ignored;
    // Paths read from descriptors have their symbolic links resolved, while those passed as text
    // keep them. If the folder is reached through a link, both spellings are watched; otherwise
    // half of its calls would be missed.
    const std::string canonical = std::filesystem::weakly_canonical(_folder, ignored).string();
    if (!canonical.empty() && canonical != _folder)
        folders.push_back(canonical);
    // Built before the thread starts, so that an exception from the constructor does not leave a
    // thread unjoined.
    Watcher watcher(folders, failAt, error, fault, _slow, _holdAt, _meanwhile);

    // The listener is handed over through an atomic: from the moment the
    // filter is on, the watched thread's calls wait for the watcher, and
    // even a sanitizer's check inside a promise makes one (a pipe write).
    constexpr int kNotYet = std::numeric_limits<int>::min();
    std::atomic<int> handedOver{kNotYet};
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread watched([&] {
        const int installed = installFilter();
        // One number carries both outcomes: a descriptor is 0 or more, an error is negative, and
        // the smallest int stands for neither.
        handedOver = installed < 0 ? -errno : installed;
        if (installed >= 0) {
            try {
                code();
            } catch (...) {
                // An exception leaving the thread's function would end the process, so it is kept
                // here and thrown again after the join.
                failure = std::current_exception();
            }
        }
        // Set after the exception is stored and also when the filter failed. It is what ends
        // serve(), so it must be reached on both paths.
        done = true;
    });
    while (handedOver.load() == kNotYet)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    const int listener = handedOver.load();
    if (listener >= 0) {
        // The listener is closed once serving is over. A program started by the code that still
        // runs then keeps the filter, and its watched calls fail with ENOSYS.
        watcher.serve(listener, done);
        ::close(listener);
    }
    watched.join();
    if (listener < 0)
        throw std::runtime_error(std::string("can't watch file calls: ") + std::strerror(-listener));
    // The code's own exception comes before the complaint about a call that could not be made, so
    // that complaint appears only when the code ended normally.
    if (failure)
        std::rethrow_exception(failure);
    if (!watcher.notMade.empty())
        throw std::invalid_argument("a " + watcher.notMade + " call cannot be made before it is failed");
    return std::move(watcher.calls);
}

// Tries the real thing with an empty function. A kernel without notifications and a filter that is
// refused both end in a runtime_error, which means no; other exceptions pass through.
bool FileCallFaults::available() {
    try {
        FileCallFaults("/").run([] {});
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

bool fileFaultsRequired() {
    const char* value = std::getenv("VEK_TEST_FILE_FAULTS_REQUIRED");
    return value && *value && std::strcmp(value, "0") != 0;
}

// Looks at renames whose source has a temporary name and wants a flush of that same path somewhere
// before and a flush of the target's folder somewhere after. With fsync ".a.Ab12Cd", rename to
// "a", fsync "", nothing is missing. A rename lacking both gives two entries.
std::vector<std::string> unflushedReplacements(const std::vector<FileCall>& calls) {
    static const std::regex temporary(R"((^|/)\.([^/]+)\.[A-Za-z0-9]{6}$)");
    auto isFlush = [](const FileCall& call) { return call.call == "fsync" || call.call == "fdatasync"; };
    // A target directly in the watched folder has no slash and gives "", which is also how a call
    // on the folder itself is recorded.
    auto folderOf = [](const std::string& path) {
        const size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash);
    };
    std::vector<std::string> missing;
    for (size_t at = 0; at < calls.size(); ++at) {
        const FileCall& rename = calls[at];
        // Comparing the first six letters takes in rename, renameat and renameat2 alike.
        if (rename.call.rfind("rename", 0) != 0 || !std::regex_search(rename.path, temporary))
            continue;
        bool before = false, after = false;
        for (size_t i = 0; i < at && !before; ++i)
            before = isFlush(calls[i]) && calls[i].path == rename.path;
        for (size_t i = at + 1; i < calls.size() && !after; ++i)
            after = isFlush(calls[i]) && withoutSeparator(calls[i].path) == folderOf(rename.target);
        if (!before)
            missing.push_back(rename.describe() + ": the temporary file is not flushed before the rename");
        if (!after)
            missing.push_back(rename.describe() + ": the folder is not flushed after the rename");
    }
    return missing;
}

const std::vector<int>& diskErrors() {
    static const std::vector<int> errors{ENOSPC, EIO, EMFILE, EROFS};
    return errors;
}

}  // namespace test_support
