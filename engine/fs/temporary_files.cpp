/*
 * Makes the names of temporary files and finds such files again by their shape alone. Both name
 * makers and nameOfTemporary() share kSuffixLength, so what is made is also recognised. The three
 * removers differ only in the test they hand to removeMatching(), which walks a single folder.
 */
#include "engine/fs/temporary_files.h"

#include <filesystem>
#include <random>

namespace engine::file {
namespace {

constexpr size_t kSuffixLength = 6;
// The characters mkostemp draws its suffix from.
constexpr std::string_view kSuffixAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool isSuffixCharacter(char c) { return kSuffixAlphabet.find(c) != std::string_view::npos; }

// The name part of a temporary's file name ("" when it has not the shape):
// "." + name + "." + six suffix characters, the name not empty.
std::string_view nameOfTemporary(std::string_view fileName) {
    // Nine characters, as in ".a.Ab12Cd"; checked first, so that the indexing and lengths below
    // cannot underflow.
    constexpr size_t kShortest = 1 + 1 + 1 + kSuffixLength;
    if (fileName.size() < kShortest || fileName.front() != '.' || fileName[fileName.size() - kSuffixLength - 1] != '.')
        return {};
    for (const char c : fileName.substr(fileName.size() - kSuffixLength))
        if (!isSuffixCharacter(c))
            return {};
    // ".save.dat.Ab12Cd" has 16 characters, so 8 are taken from index 1: "save.dat". Dots inside
    // the name do no harm.
    return fileName.substr(1, fileName.size() - kSuffixLength - 2);
}

template <class Matches>
void removeMatching(const std::string& folder, Matches matches) {
    std::error_code failed;
    std::filesystem::directory_iterator entries(folder.empty() ? "." : folder, failed);
    for (; !failed && entries != std::filesystem::directory_iterator(); entries.increment(failed)) {
        const std::filesystem::directory_entry& entry = *entries;
        // Kept apart from `failed`: an entry that can't be examined or removed is passed over,
        // while a failed step through the folder ends the walk.
        std::error_code ignored;
        // The entry itself, not what a link points at.
        if (matches(entry.path().filename().string()) && entry.symlink_status(ignored).type() ==
                                                             std::filesystem::file_type::regular)
            std::filesystem::remove(entry.path(), ignored);
    }
}

}  // namespace

std::string temporaryTemplate(const std::string& folder, const std::string& name) {
    return folder + "." + name + "." + std::string(kSuffixLength, 'X');
}

std::string randomTemporaryName(const std::string& name) {
    std::random_device source;
    // Both bounds are inclusive, hence the - 1: indexes 0 to 61.
    std::uniform_int_distribution<size_t> pick(0, kSuffixAlphabet.size() - 1);
    std::string suffix;
    for (size_t i = 0; i < kSuffixLength; ++i)
        suffix += kSuffixAlphabet[pick(source)];
    return "." + name + "." + suffix;
}

bool isTemporaryName(std::string_view fileName) { return !nameOfTemporary(fileName).empty(); }

bool isTemporaryNameOf(std::string_view fileName, std::string_view name) {
    // An empty name must be refused: nameOfTemporary() also returns "" for ordinary files, so they
    // would all match and removeTemporariesOf() would delete them.
    return !name.empty() && nameOfTemporary(fileName) == name;
}

void removeTemporaries(const std::string& folder) {
    removeMatching(folder, [](const std::string& fileName) { return isTemporaryName(fileName); });
}

void removeTemporariesBut(const std::string& folder, const std::function<bool(std::string_view name)>& kept) {
    removeMatching(folder, [&](const std::string& fileName) {
        // A view into fileName, valid for `kept` only during this call.
        const std::string_view name = nameOfTemporary(fileName);
        return !name.empty() && !kept(name);
    });
}

void removeTemporariesOf(const std::string& folder, const std::string& name) {
    removeMatching(folder, [&](const std::string& fileName) { return isTemporaryNameOf(fileName, name); });
}

}  // namespace engine::file
