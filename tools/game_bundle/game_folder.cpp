/*
 * Collects the usable files of a directory tree and fills a bundle from them under unique names.
 * The constructor walks the tree once, sorting entries into files, refusals and hidden paths;
 * resolve() later accepts only names that this walk took. Content enters through add() for items
 * and addScript() for scripts, which share one set of names so that duplicates are caught.
 * addPage() and addProcessed() build on add(), the latter reusing items from the processed cache
 * when the file's bytes have the same hash.
 */
#include "tools/game_bundle/game_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "base/cached_data.h"
#include "bundle/compiled_bundle.h"
#include "bundle/res_collector_prop.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/game_bundle/game_pictures.h"

namespace fs = std::filesystem;

namespace game_bundle {
namespace {

// Reads errno, so call it straight after the failed system call, before another call can overwrite
// it.
std::string lastError() { return std::error_code(errno, std::generic_category()).message(); }

// A file opened for reading that never waits and never follows a link: a
// named pipe put in place of a file gives nothing to wait for.
class ReadOnlyFile {
public:
    explicit ReadOnlyFile(const fs::path& path)
        : _fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) {}
    ~ReadOnlyFile() {
        if (_fd >= 0)
            ::close(_fd);
    }
    // One object owns the descriptor; a copy would close the same number twice, perhaps after it
    // had been given to another file.
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    int fd() const { return _fd; }

private:
    int _fd;
};

// Why an entry that is neither a regular file nor a folder stays out.
std::string notAFile(fs::file_type type) {
    switch (type) {
    case fs::file_type::symlink:
        return "a symbolic link, which the bundle does not take (put the file or folder itself in the game folder)";
    case fs::file_type::fifo: return "a named pipe, not a file";
    case fs::file_type::character: return "a character device, not a file";
    case fs::file_type::block: return "a block device, not a file";
    case fs::file_type::socket: return "a socket, not a file";
    default: return "not a regular file";
    }
}

// Bytes from 0x80 up pass through unchanged, so UTF-8 names stay readable. Quotes and backslashes
// are escaped only when the result is itself put in quotes.
std::string escaped(std::string_view text, bool quote) {
    std::string out;
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte would be negative and pass for a control character in
        // the test below; the unsigned copy prevents that.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (quote && (c == '"' || c == '\\'))
            out += std::string("\\") + c;
        else if (byte < 0x20 || byte == 0x7F) {
            // Three octal digits: unlike "\x", no character after it can join.
            char octal[8];
            // The escape byte 0x1B, for example, becomes \033.
            std::snprintf(octal, sizeof octal, "\\%03o", unsigned(byte));
            out += octal;
        } else
            out += c;
    }
    return quote ? "\"" + out + "\"" : out;
}

// What to do with an item too large for the bundle, by its kind.
std::string tooLargeAdvice(uint8_t kind) {
    switch (kind) {
    case bundle::kResKindBinary: return "split it into files of that size";
    case bundle::kResKindImage:
        return "a picture cannot be split: save it smaller (fewer pixels, or PNG's strongest compression)";
    case bundle::kResKindSound:
        return "a sound cannot be split: encode it at a lower quality or rate, or make it two sounds played one "
               "after the other";
    default: return "a file of this kind cannot be split: make it smaller";
    }
}

}  // namespace

GameFolder::GameFolder(fs::path root) : _root(std::move(root)) {
    std::error_code error;
    if (!fs::is_directory(_root, error))
        throw std::runtime_error(quotedName(_root.string()) + " is no folder");
    walk("");
    // A directory iterator gives entries in no set order, so both lists are sorted to make reports
    // repeatable. The set of files keeps its own order.
    std::sort(_refusals.begin(), _refusals.end(),
              [](const Refusal& a, const Refusal& b) { return a.path < b.path; });
    std::sort(_hiddenLeftOut.begin(), _hiddenLeftOut.end());
}

// Recurses with paths relative to the root, "" being the root itself. An entry ends up hidden,
// refused, descended into or taken as a file, and one that fails does not stop its neighbours from
// being walked.
void GameFolder::walk(const std::string& folder) {
    std::error_code error;
    fs::directory_iterator entry(_root / folder, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        const std::string path = folder.empty() ? name : folder + "/" + name;
        // Tested first, so a hidden entry is neither examined nor refused, and a hidden folder is
        // not entered.
        if (isHiddenName(name)) {
            _hiddenLeftOut.push_back(path);
            continue;
        }
        std::error_code examined;
        // symlink_status describes the link itself and not its target; a plain status would let
        // links pass as files or folders.
        const fs::file_type type = entry->symlink_status(examined).type();
        if (examined)
            _refusals.push_back({path, "cannot be examined: " + examined.message()});
        else if (type != fs::file_type::regular && type != fs::file_type::directory)
            _refusals.push_back({path, notAFile(type)});
        else if (name.find('\\') != std::string::npos)
            _refusals.push_back({path, "a name with \"\\\", which the terminal reads as a folder separator"});
        else if (type == fs::file_type::directory)
            walk(path);
        else if (ReadOnlyFile(_root / path).fd() < 0)
            _refusals.push_back({path, "a file that cannot be read: " + lastError()});
        else
            _files.insert(path);
    }
    // The error is set either when the folder could not be opened or when stepping to the next
    // entry failed, and both end the loop. Entries taken before a failed step stay taken.
    if (!error)
        return;
    // Without its root there is nothing to publish, so this throws; an unreadable subfolder
    // becomes one refusal and the walk goes on elsewhere.
    if (folder.empty())
        throw std::runtime_error(quotedName(_root.string()) + " cannot be read: " + error.message());
    _refusals.push_back({folder, "a folder that cannot be read: " + error.message()});
}

std::string GameFolder::read(const std::string& path) const {
    const ReadOnlyFile file(_root / path);
    struct stat status {};
    if (file.fd() < 0)
        throw std::runtime_error(quotedName(path) + " cannot be read: " + lastError());
    // The entry may have changed since the walk. Checking the open descriptor, not the path, makes
    // sure that the thing examined is the thing read.
    if (::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode))
        throw std::runtime_error(quotedName(path) + " is no longer a regular file");
    std::string text;
    // The size is only a hint for the allocation; the loop reads until end of file, so a file that
    // grows or shrinks meanwhile still gives what was read.
    text.reserve(size_t(status.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t count = ::read(file.fd(), buffer, sizeof buffer);
        if (count == 0)
            return text;
        // An interrupted read gives -1 with EINTR, passes both tests and is tried again.
        if (count < 0 && errno != EINTR)
            throw std::runtime_error(quotedName(path) + " cannot be read: " + lastError());
        if (count > 0)
            text.append(buffer, size_t(count));
    }
}

// The folder must be empty or end in "/", as folderOf() gives it, because the name is joined to it
// directly. From "fonts/", "../art/a.png" becomes "art/a.png", while "../../a.png" becomes
// "../a.png" and is refused.
std::string GameFolder::resolve(const std::string& folder, const std::string& name) const {
    if (name.empty())
        throw std::runtime_error("an empty file name, which names no file of the folder");
    if (name[0] == '/')
        throw std::runtime_error(quotedName(name) +
                                 " is an absolute path: files are named by their paths within the game folder");
    // After the normal form, a step out of the folder is a leading ".."
    // part; "..letters.png" is a name like any other.
    const std::string joined = fs::path(folder + name).lexically_normal().generic_string();
    if (joined == ".." || joined.rfind("../", 0) == 0)
        throw std::runtime_error(quotedName(name) + " lies outside the game folder");
    // The walk's set decides, with no look at the disk, so refused and hidden entries count as
    // absent. The search for a dotted part only picks the clearer message.
    if (!has(joined)) {
        const fs::path parts(joined);
        if (std::any_of(parts.begin(), parts.end(), [](const fs::path& part) { return isHiddenName(part.string()); }))
            throw std::runtime_error(quotedName(name) + " names " + quotedName(joined) +
                                     ", which is left out of the publication: its name begins with a dot");
        throw std::runtime_error(quotedName(name) + " names no file of the folder (looked for " + quotedName(joined) +
                                 ")");
    }
    return joined;
}

void GameFolder::add(bundle_writer::BundleItem item) {
    // The header states the limit as a number of its own; the build stops if it drifts from the
    // terminal's.
    static_assert(kMaxItemBytes == base::kMaxCachedDataSize);
    // The limit applies to items marked for deflate and counts the content before packing. Exactly
    // kMaxItemBytes is still accepted.
    if (item.deflate && item.content.size() > kMaxItemBytes)
        throw std::runtime_error("too large for a bundle item: " + std::to_string(item.content.size()) +
                                 " bytes, at most " + std::to_string(kMaxItemBytes) +
                                 " (the terminal reads no larger item of any kind; " + tooLargeAdvice(item.kind) +
                                 ")");
    // Comes after the size check, so an item refused for its size does not leave its name taken.
    if (!_itemNames.insert(item.name).second)
        throw std::runtime_error("a second item named " + quotedName(item.name));
    bundle.items.push_back(std::move(item));
}

void GameFolder::addPage(const std::string& path, bool distanceField) {
    const std::string name = path + bundle::ResCollectorProp::pageOptions().key();
    if (_itemNames.count(name)) {
        // count() gives 1 for a page already added as a distance field and 0 for a plain one. A
        // plain page asked for again with distanceField true compares 0 with 1 and throws; a
        // matching request needs no more work.
        if (_distanceFieldPages.count(path) != size_t(distanceField))
            throw std::runtime_error(quotedName(path) + " is the page of a bitmap font and of another font or atlas");
        return;
    }
    if (!distanceField) {
        const Picture picture = readPicture(path, read(path));
        add(bundle_writer::publishedImage(name, picture.bytes, picture.width, picture.height));
        return;
    }
    addProcessed("page", path, [&](const std::string& bytes) {
        const Picture picture = distanceFieldPage(path, bytes);
        add(bundle_writer::publishedImage(name, picture.bytes, picture.width, picture.height));
    });
    // Marked only once the item is in, so a failure in reading or converting leaves no mark
    // behind.
    _distanceFieldPages.insert(path);
}

// The process callback must append its items to bundle.items and leave earlier ones in place,
// since its result is identified by position alone.
void GameFolder::addProcessed(const std::string& how, const std::string& path,
                              const std::function<void(const std::string& bytes)>& process) {
    const std::string bytes = read(path);
    const std::string sum = sha256(bytes.data(), bytes.size());
    const size_t first = bundle.items.size();
    std::vector<bundle_writer::BundleItem> found;
    if (processed.find(how, path, sum, found))
        for (bundle_writer::BundleItem& item : found)
            add(std::move(item));
    else
        process(bytes);
    // Notes the half-open range of new items, whether reused or freshly made: with 4 items before
    // and 2 added, it runs from 4 to 6.
    processed.note(how, path, sum, first, bundle.items.size());
}

void GameFolder::addScript(const std::string& path, std::string text) {
    constexpr size_t longest = bundle_writer::ByteWriter::kMaxCount;
    if (text.size() > longest)
        throw std::runtime_error("a script of " + std::to_string(text.size()) + " bytes, longer than the " +
                                 std::to_string(longest) + " bytes a script of the bundle can hold: " +
                                 "split it into modules that require one another");
    // Both "main.lua" and "main.LUA" become "/main.lua", so the second of them is refused below.
    const std::string name = "/" + nameAskedFor(path, ".lua");
    // Item names never begin with "/": one set holds both.
    if (!_itemNames.insert(name).second)
        throw std::runtime_error("a second script named " + quotedName(name) +
                                 " (extensions are taken in any case)");
    bundle.scripts.emplace_back(name, bundle_writer::scriptText(std::move(text)));
}

std::string extensionOf(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

// Cuts by the length of the present extension: "sounds/WIN.OGG" loses 4 of its 14 characters and
// gains the new ending. A path without an extension just has it appended.
std::string nameAskedFor(const std::string& path, const std::string& extension) {
    return path.substr(0, path.size() - fs::path(path).extension().string().size()) + extension;
}

// "." and ".." are path steps, not hidden entries, so a path using them is not reported as hidden.
bool isHiddenName(std::string_view name) { return name.size() > 0 && name[0] == '.' && name != "." && name != ".."; }

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string quotedName(std::string_view name) { return escaped(name, true); }

std::string oneLine(std::string_view text) { return escaped(text, false); }

}  // namespace game_bundle
