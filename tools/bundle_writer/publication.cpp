#include "tools/bundle_writer/publication.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "engine/fs/temporary_files.h"
#include "engine/imgui/imgui_service_font.h"
#include "tools/bundle_writer/placed_file.h"

namespace fs = std::filesystem;

namespace bundle_writer {
namespace {

std::runtime_error systemError(const std::string& what, int error) {
    return std::runtime_error(what + ": " + std::strerror(error));
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// A record names every file of a publication, one a line: a bundle's
// items (at most 65,535 of 18-letter names), its configurations and its
// own few files fit many times over.
constexpr uint64_t kLargestRecord = uint64_t(16) << 20;

// The output as a folder name in its parent: "out/" and "out/." are "out".
fs::path outputPath(const fs::path& output) {
    fs::path path = output.lexically_normal();
    if (!path.has_filename() && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..")
        throw std::runtime_error("the output folder " + quoted(output) +
                                 " has no name of its own beside which a publication can be staged");
    return path;
}

fs::path parentOf(const fs::path& path) { return path.has_parent_path() ? path.parent_path() : fs::path("."); }

// Whether `inner` is `outer` or lies below it (both canonical).
bool within(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o)
            return false;
    return true;
}

// What a publication writes: configurations, the bundle, content files, the
// service screen's font, the cache of what it processed.
bool isPublicationName(const std::string& name) {
    if (name == engine::imgui::kServiceFontFile || name == kProcessedCacheFile || name == kPublicationRecordFile)
        return true;
    const bool configuration = name.size() > 5 && name.compare(name.size() - 5, 5, ".html") == 0;
    const bool contentFile = name.size() == 18 && name.compare(16, 2, ".1") == 0 && isBundleName(name.substr(0, 16));
    return configuration || contentFile || isBundleName(name);
}

// A test hook: with VEK_PUBLICATION_KILL_AFTER=N in the environment the tool
// kills itself (SIGKILL, as a power cut or kill -9 would) right after the
// N-th step of a publication, so that a test finds what a terminal would
// find at each point. Without it, this does nothing.
void stepDone() {
    static const long killAfter = [] {
        const char* value = std::getenv("VEK_PUBLICATION_KILL_AFTER");
        return value ? std::strtol(value, nullptr, 10) : 0L;
    }();
    static long steps = 0;
    if (killAfter > 0 && ++steps == killAfter)
        std::raise(SIGKILL);
}

void writeSynced(const fs::path& path, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        throw systemError("cannot write " + path.string(), errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            throw systemError("cannot write " + path.string() + " (" + std::to_string(done) + " of " +
                                  std::to_string(bytes.size()) + " bytes written)",
                              error);
        }
        done += size_t(n);
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        throw systemError("cannot flush " + path.string() + " to the disk", error);
    }
    if (::close(fd) != 0)
        throw systemError("cannot write " + path.string(), errno);
}

// Whether the file at `path` holds exactly `bytes`.
bool holds(const fs::path& path, const std::vector<uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat status {};
    bool same = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && size_t(status.st_size) == bytes.size();
    std::vector<uint8_t> chunk(size_t(1) << 16);
    for (size_t done = 0; same && done < bytes.size();) {
        const ssize_t n = ::read(fd, chunk.data(), std::min(chunk.size(), bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        same = n > 0 && std::memcmp(chunk.data(), bytes.data() + done, size_t(n)) == 0;
        done += n > 0 ? size_t(n) : 0;
    }
    ::close(fd);
    return same;
}

// A file that the publication in place holds with the same bytes is linked
// into the new one instead of being written and flushed again: it was
// flushed before that publication was put in place, and no publication
// changes a file it wrote. What is linked is checked where it now lies,
// so that nothing but those bytes is ever published. False when the file
// must be written.
bool linkedUnchanged(const fs::path& previous, const fs::path& staged, const std::vector<uint8_t>& bytes) {
    if (::link(previous.c_str(), staged.c_str()) != 0)
        return false;
    if (holds(staged, bytes))
        return true;
    ::unlink(staged.c_str());
    return false;
}

// Flushes a folder's entries; a file system that cannot sync folders says so
// with EINVAL, and its renames are then as safe as it makes them.
void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw systemError("cannot open the folder " + folder.string() + " to flush it", errno);
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0 && error != EINVAL)
        throw systemError("cannot flush the folder " + folder.string() + " to the disk", error);
}

// Clears the folders of the output's name that earlier publications left
// beside it: the publication before the current one, and staging folders
// of publications that were killed.
void removeLeftovers(const fs::path& parent, const std::string& name) {
    std::error_code error;
    fs::directory_iterator entries(parent, error);
    if (error)
        throw systemError("cannot read the folder " + parent.string(), error.value());
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error)
            throw systemError("cannot read the folder " + parent.string(), error.value());
        if (!engine::file::isTemporaryNameOf(entries->path().filename().string(), name))
            continue;
        fs::remove_all(entries->path(), error);
        if (error)
            throw systemError("cannot remove " + entries->path().string() + ", left by an earlier publication",
                              error.value());
    }
}

// A new, empty staging folder beside the output, with the permissions a
// folder made by mkdir would have (mkdtemp makes it for its owner alone).
fs::path makeStagingFolder(const fs::path& parent, const std::string& name, const fs::path& output) {
    std::string path = engine::file::temporaryTemplate(parent == "." ? "" : parent.string() + "/", name);
    if (!::mkdtemp(path.data()))
        throw systemError("cannot make a staging folder in " + parent.string() + " beside " + quoted(output), errno);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::chmod(path.c_str(), 0777 & ~mask) != 0) {
        const int error = errno;
        ::rmdir(path.c_str());
        throw systemError("cannot open the staging folder " + path + " to others", error);
    }
    return path;
}

// Puts the staging folder in the output's place in one step. Where the file
// system cannot exchange two names, the output is first renamed aside: for
// that moment there is no output folder, never a mixed one.
void swapIn(const fs::path& staging, const fs::path& output, const fs::path& parent, const std::string& name) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(output, error))) {
        if (::rename(staging.c_str(), output.c_str()) != 0)
            throw systemError("cannot rename " + staging.string() + " to " + output.string(), errno);
        return;
    }
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, output.c_str(), RENAME_EXCHANGE) == 0)
        return;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        throw systemError("cannot exchange " + staging.string() + " and " + output.string(), errno);
    const fs::path aside = parent / engine::file::randomTemporaryName(name);
    if (::renameat2(AT_FDCWD, output.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0 &&
        ::rename(output.c_str(), aside.c_str()) != 0)
        throw systemError("cannot rename " + output.string() + " aside", errno);
    if (::rename(staging.c_str(), output.c_str()) != 0) {
        const int failure = errno;
        ::rename(aside.c_str(), output.c_str());
        throw systemError("cannot rename " + staging.string() + " to " + output.string(), failure);
    }
}

void checkFileNames(const std::vector<PublishedFile>& files) {
    std::set<std::string> names;
    for (const PublishedFile& file : files) {
        if (file.name.empty() || file.name == "." || file.name == ".." || file.name.find('/') != std::string::npos)
            throw std::runtime_error("'" + file.name + "' is no file name of the output folder");
        if (!names.insert(file.name).second)
            throw std::runtime_error("two files named '" + file.name + "' in one publication");
    }
}

// The names the record of the publication in `folder` gives; nothing when
// there is no record (a publication of a tool that kept none, or no
// publication at all). A record that is no regular file, that cannot be
// read or is larger than any record a publication writes is refused by
// name: it cannot say what the folder's files are.
std::optional<std::set<std::string>> recordedFiles(const fs::path& folder) {
    const fs::path path = folder / kPublicationRecordFile;
    const PlacedFile record = readPlacedFile(path, kLargestRecord);
    if (record.status == PlacedRead::Missing)
        return std::nullopt;
    if (record.status == PlacedRead::TooLarge)
        throw std::runtime_error("the record of the publication in place " + quoted(path) + " is of " +
                                 std::to_string(record.size) + " bytes, more than a publication writes (at most " +
                                 std::to_string(kLargestRecord) + "): move it out of the folder or publish into "
                                 "another one");
    if (record.status == PlacedRead::Refused)
        throw std::runtime_error("the record of the publication in place " + quoted(path) + " cannot be read (" +
                                 record.reason + "): move it out of the folder or publish into another one");
    std::set<std::string> names;
    size_t begin = 0;
    while (begin < record.bytes.size()) {
        size_t end = record.bytes.find('\n', begin);
        if (end == std::string::npos)
            end = record.bytes.size();
        if (end > begin)
            names.insert(record.bytes.substr(begin, end - begin));
        begin = end + 1;
    }
    names.insert(kPublicationRecordFile);
    return names;
}

// The record of a publication of `files`: their names, one a line, itself last.
PublishedFile recordOf(const std::vector<PublishedFile>& files) {
    std::string text;
    for (const PublishedFile& file : files)
        text += file.name + "\n";
    text += std::string(kPublicationRecordFile) + "\n";
    return {kPublicationRecordFile, std::vector<uint8_t>(text.begin(), text.end())};
}

}  // namespace

bool isBundleName(const std::string& name) {
    return name.size() == 16 && std::all_of(name.begin(), name.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

void checkOutputFolder(const fs::path& source, const fs::path& output) {
    const fs::path path = outputPath(output);
    std::error_code error;
    const fs::path game = fs::canonical(source, error);
    if (error)
        throw systemError("cannot find the game folder " + quoted(source), error.value());
    const fs::path place = fs::weakly_canonical(fs::absolute(parentOf(path)), error) / path.filename();
    if (error)
        throw systemError("cannot find the place of the output folder " + quoted(output), error.value());
    if (place == game)
        throw std::runtime_error("the output folder " + quoted(output) +
                                 " is the game folder: publish into a folder of its own");
    if (within(place, game))
        throw std::runtime_error("the output folder " + quoted(output) + " lies inside the game folder " +
                                 quoted(source) + ": publish into a folder outside it");
    if (within(game, place))
        throw std::runtime_error("the game folder " + quoted(source) + " lies inside the output folder " +
                                 quoted(output) + ", which a publication replaces whole");

    const fs::file_status status = fs::symlink_status(path, error);
    if (!fs::exists(status))
        return;
    if (fs::is_symlink(status))
        throw std::runtime_error("the output folder " + quoted(output) +
                                 " is a symbolic link: a publication replaces a folder, so give the folder itself");
    if (!fs::is_directory(status))
        throw std::runtime_error("the output " + quoted(output) + " is no folder");
    const std::optional<std::set<std::string>> made = recordedFiles(path);
    fs::directory_iterator entries(path, error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().string();
        const bool file = !fs::is_directory(entries->symlink_status());
        if (made && (!file || !made->contains(name)))
            throw std::runtime_error("the output folder " + quoted(output) + " holds '" + name +
                                     "', which the publication in place did not make (its " +
                                     kPublicationRecordFile + " does not name it): a publication replaces the "
                                     "whole folder, so move it out of the folder or publish into another one");
        if (!made && (!isPublicationName(name) || !file))
            throw std::runtime_error("the output folder " + quoted(output) + " holds '" + name +
                                     "', which no publication writes: a publication replaces the whole folder, "
                                     "so give an empty or a new one");
    }
    if (error)
        throw systemError("cannot read the output folder " + quoted(output), error.value());
}

void publishFiles(const fs::path& source, const fs::path& output, const std::vector<PublishedFile>& published) {
    checkOutputFolder(source, output);
    std::vector<PublishedFile> files = published;
    files.push_back(recordOf(published));
    checkFileNames(files);
    const fs::path path = outputPath(output);
    const fs::path parent = parentOf(path);
    const std::string name = path.filename().string();
    std::error_code error;
    fs::create_directories(parent, error);
    if (error)
        throw systemError("cannot make the folder " + parent.string(), error.value());
    removeLeftovers(parent, name);
    stepDone();

    const fs::path staging = makeStagingFolder(parent, name, output);
    try {
        for (const PublishedFile& file : files) {
            if (!linkedUnchanged(path / file.name, staging / file.name, file.bytes))
                writeSynced(staging / file.name, file.bytes);
            stepDone();
        }
        syncFolder(staging);
        stepDone();
        swapIn(staging, path, parent, name);
    } catch (...) {
        fs::remove_all(staging, error);
        throw;
    }
    stepDone();
    syncFolder(parent);
    stepDone();
}

}  // namespace bundle_writer
