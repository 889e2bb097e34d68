/*
 * Reads, writes and judges the witness, a text of three lines: a fixed first line, the image's
 * path, and the time its memory began. XMemory reads it when storage is opened and asks
 * witnessedImageMissing before any folder is made; later it writes contentFor's text when that
 * differs from what the file is known to hold. The object keeps just the path, so every read goes
 * to the file again.
 */
#include "board/memory/memory_witness.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <sstream>

namespace board {
namespace {

constexpr const char* kWitnessFirstLine = "accounting memory witness";
constexpr size_t kWitnessMaxBytes = 8192;
constexpr mode_t kWitnessFileMode = 0600;
constexpr mode_t kWitnessFolderMode = 0700;

}  // namespace

MemoryWitness::MemoryWitness(std::string path) : _path(std::move(path)) {}

std::string MemoryWitness::contentFor(const std::string& imagePath, int64_t begun) {
    return std::string(kWitnessFirstLine) + "\nimage " + imagePath + "\nbegun " + std::to_string(begun) + "\n";
}

MemoryWitness::Reading MemoryWitness::read(const std::string& imagePath) const {
    using script::private_file::ReadStatus;
    Reading reading;
    int errorNumber = 0;
    switch (script::private_file::readBounded(_path, kWitnessMaxBytes, reading.content, &errorNumber)) {
    case ReadStatus::Missing: return reading;
    case ReadStatus::Failed:
        reading.says = Says::Unreadable;
        reading.text = "can't read " + _path + ": " + script::private_file::readFailureText(errorNumber);
        return reading;
    case ReadStatus::TooLarge:
        reading.says = Says::Unreadable;
        reading.text = _path + " is no witness: longer than " + std::to_string(kWitnessMaxBytes) + " bytes";
        return reading;
    case ReadStatus::Ok: break;
    }
    std::istringstream lines(reading.content);
    std::string first, image, begun;
    std::getline(lines, first);
    std::getline(lines, image);
    std::getline(lines, begun);
    // The three lines must come in this order with nothing after them. A missing newline at the
    // very end is accepted, since peek gives EOF then too.
    if (first != kWitnessFirstLine || image.rfind("image ", 0) != 0 || begun.rfind("begun ", 0) != 0 || lines.peek() != EOF) {
        reading.says = Says::Unreadable;
        reading.text = _path + " is no witness (a file cut short or written by another program)";
        return reading;
    }
    // Both prefixes are six characters long: "begun 1175006288" leaves "1175006288", kept as text
    // and not checked to be a number here.
    reading.says = image.substr(6) == imagePath ? Says::Here : Says::Elsewhere;
    reading.text = begun.substr(6);
    return reading;
}

script::private_file::WriteResult MemoryWitness::write(const std::string& content, std::string& error) const {
    const size_t slash = _path.rfind('/');
    // The folder part keeps its closing "/"; a path without any "/" gives an empty folder, and
    // then none is made.
    const std::string folder = slash == std::string::npos ? "" : _path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? _path : _path.substr(slash + 1);
    if (!folder.empty() && !script::private_file::ensureFolder(folder, kWitnessFolderMode, &error))
        return script::private_file::WriteResult::Failed;
    return script::private_file::writeAtomically(folder, name, content, kWitnessFileMode, &error);
}

bool witnessedImageMissing(const MemoryWitness::Reading& witnessed, const std::string& imagePath) {
    if (witnessed.says != MemoryWitness::Says::Here && witnessed.says != MemoryWitness::Says::Unreadable)
        return false;
    struct stat info {};
    // Only these two errors prove that nothing is there; another one, such as a denied permission,
    // does not count as missing. lstat does not follow a symbolic link, so a link whose target is
    // gone still counts as present.
    return ::lstat(imagePath.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

}  // namespace board
