/*
 * Gives the file-system tests scratch folders, host file access that bypasses the engine,
 * repeatable test bytes and zip archives built by external programs. An archive starts as a list
 * of items: makeZip lays them out in a staging folder of its own, either as real files for the zip
 * command or as a generated Python script, and runs the tool through the shell. makeZipBytes wraps
 * that in a second scratch folder and hands back the finished bytes. Host failures mostly surface
 * as std::runtime_error, while cleanup ignores them.
 */
#include "fs_test_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fstest {
namespace {

void removeTree(const std::string& path) {
    struct stat info;
    // lstat does not follow links, so a link inside the tree is unlinked itself and its target
    // stays untouched.
    if (::lstat(path.c_str(), &info) != 0)
        return;
    if (S_ISDIR(info.st_mode)) {
        // A test may leave a folder without permissions behind.
        ::chmod(path.c_str(), 0700);
        // The listing is complete and its folder closed before the first removal, so deleting
        // entries can't disturb the iteration.
        for (const std::string& name : listHostFolder(path))
            removeTree(path + "/" + name);
        ::rmdir(path.c_str());
    } else {
        ::unlink(path.c_str());
    }
}

// Lets makeZip put arbitrary bytes into a Python string literal without escaping: a newline
// becomes "0a". The unsigned loop variable keeps the shift from giving a negative index for bytes
// from 0x80.
std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("command failed: " + command);
}

// Makes one shell word of the text. A single quote can't be escaped inside single quotes, so the
// word is closed, an escaped quote added and the word reopened: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) {
        if (c == '\'')
            result += "'\\''";
        else
            result += c;
    }
    return result + "'";
}

}  // namespace

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vek-fs-XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer with its own
    // final zero.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("cannot make a temporary folder");
    _path = std::string(buffer.data()) + "/";
}

TempFolder::~TempFolder() { removeTree(_path.substr(0, _path.size() - 1)); }

void writeHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Follows links and accepts folders too, so a link to nothing counts as missing.
bool hostFileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

void makeHostFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0)
        throw std::runtime_error("cannot make folder " + path);
}

// A folder that can't be opened gives an empty list, not an exception. Sorting makes the result
// comparable, since readdir promises no order.
std::vector<std::string> listHostFolder(const std::string& path) {
    std::vector<std::string> names;
    if (DIR* folder = ::opendir(path.c_str())) {
        while (dirent* item = ::readdir(folder)) {
            const std::string name = item->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string toString(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<uint8_t> toBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::string patternBytes(size_t size, unsigned seed) {
    std::string bytes(size, 0);
    // The state wraps modulo 2^32, and the top byte is taken because the low bits of such a
    // generator repeat quickly. Equal seeds give equal bytes, and a shorter result is the
    // beginning of a longer one.
    uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

const char* toolName(ZipTool tool) {
    switch (tool) {
    case ZipTool::ZipDeflated: return "zip";
    case ZipTool::ZipStored: return "zip -0";
    case ZipTool::PythonDeflated: return "python deflated";
    case ZipTool::PythonStored: return "python stored";
    }
    return "?";
}

void makeZip(const std::string& archivePath, const std::vector<ZipItem>& items, ZipTool tool) {
    ::unlink(archivePath.c_str());
    if (tool == ZipTool::ZipDeflated || tool == ZipTool::ZipStored) {
        TempFolder staging;
        std::string names;
        for (const ZipItem& item : items) {
            // Make the folders of the item's name inside the staging folder.
            for (size_t slash = item.name.find('/'); slash != std::string::npos; slash = item.name.find('/', slash + 1))
                ::mkdir((staging / item.name.substr(0, slash)).c_str(), 0777);
            writeHostFile(staging / item.name, item.content);
            names += " " + quoted(item.name);
        }
        // The command runs inside the staging folder, so archivePath must be absolute. -D leaves
        // out folder entries, which keeps the entry count equal to the number of files.
        run("cd " + quoted(staging.path()) + " && zip -q -X -D " + (tool == ZipTool::ZipStored ? "-0 " : "-9 ") +
            quoted(archivePath) + names);
        return;
    }
    TempFolder staging;
    std::string script = "import zipfile\n";
    script += "with zipfile.ZipFile(bytes.fromhex('" + hex(archivePath) + "').decode(), 'w') as z:\n";
    const char* method = tool == ZipTool::PythonStored ? "zipfile.ZIP_STORED" : "zipfile.ZIP_DEFLATED";
    for (const ZipItem& item : items) {
        script += "    z.writestr(zipfile.ZipInfo(bytes.fromhex('" + hex(item.name) + "').decode()), bytes.fromhex('" +
                  hex(item.content) + "'), compress_type=" + method + ")\n";
    }
    // Keeps the body of the with statement valid when there are no items.
    script += "    pass\n";
    writeHostFile(staging / "make.py", script);
    // The system interpreter starts much faster than a version-manager shim.
    const char* python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    run(std::string(python) + " -W ignore " + quoted(staging / "make.py"));
}

std::string makeZipBytes(const std::vector<ZipItem>& items, ZipTool tool) {
    TempFolder folder;
    makeZip(folder / "archive.zip", items, tool);
    return readHostFile(folder / "archive.zip");
}

// A local header has 30 fixed bytes, with the lengths of the name and the extra field as
// little-endian words at 26 and 28. For "payload.bin" without an extra field the data starts at 30
// + 11 + 0 = 41.
size_t firstEntryDataOffset(const std::string& archive) {
    if (archive.size() < 30 || archive.compare(0, 4, "PK\x03\x04") != 0)
        throw std::runtime_error("no local header at the start");
    auto word = [&](size_t at) {
        return static_cast<size_t>(static_cast<unsigned char>(archive[at])) |
               static_cast<size_t>(static_cast<unsigned char>(archive[at + 1])) << 8;
    };
    return 30 + word(26) + word(28);
}

}  // namespace fstest
