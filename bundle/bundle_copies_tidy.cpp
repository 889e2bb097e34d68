/*
 * Works out which copies the records in the data folder still need and deletes the rest. The path
 * runs from the named-bundles records to the bundles they name, and from each of those bundles,
 * decoded, to its items. Whatever cannot be read widens what is kept: an unreadable record keeps
 * everything, an unreadable bundle copy keeps every item. Filesystem calls on the folder report
 * through error codes, so a missing folder or a stubborn file does not throw from them.
 */
#include "bundle/bundle_copies_tidy.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "base/cached_data.h"
#include "bundle/compiled_bundle.h"
#include "bundle/res_collector.h"

namespace bundle {

namespace {

// An empty file counts as read and leaves `bytes` empty; a caller that needs content has to test
// for that itself.
bool readWhole(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The items a bundle's copy lists; false when it is not there or does not
// decode under its name's key.
bool itemsOfCopy(const std::filesystem::path& path, const std::string& name, std::set<std::string>& items) {
    uint64_t key = 0;
    std::vector<uint8_t> bytes;
    // A name that yields no key is turned down before its file is opened.
    if (!bundleKeyFromName(name, key) || !readWhole(path, bytes) || bytes.empty())
        return false;
    try {
        if (base::decodeCachedData(bytes, key) != 1)
            return false;
    } catch (const std::exception&) {
        return false;  // a damaged stream: the load removes and fetches it again
    }
    CompiledScripts bundle;
    bundle.read(bytes);
    for (auto& [id, item] : bundle.items) {
        items.insert(itemCopyName(item->nameHash));
        item->dependencies.clear();  // the items' cycles end with the bundle
    }
    return true;
}

// Lists names only, without their folder. A missing folder gives an empty list, and an error
// midway ends the list with the names found so far.
std::vector<std::string> regularFilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        // is_regular_file follows links, so a link to a file would pass it; the second test keeps
        // links out of the list and so out of the removal.
        if (it->is_regular_file(kind) && !it->is_symlink(kind))
            names.push_back(it->path().filename().string());
    }
    return names;
}

}  // namespace

KeptCopies keptCopiesIn(const std::string& dataPath) {
    KeptCopies kept;
    const std::filesystem::path folder(dataPath);
    // A folder without any record is one of a build that kept none: what
    // its configurations name is not known, so nothing goes.
    kept.everything = true;
    for (const std::string& name : regularFilesIn(folder)) {
        if (name.rfind(kNamedBundlesPrefix, 0) != 0)
            continue;
        // The first record found ends the keep-everything default; from here on only named copies
        // are kept, unless a record fails to read.
        kept.everything = false;
        std::vector<uint8_t> text;
        if (!readWhole(folder / name, text)) {
            // A record that cannot be read may name anything: keep everything.
            kept.everything = true;
            return kept;
        }
        for (const auto& [configuration, bundleName] :
             readNamedBundles(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())))
            kept.bundles.insert(bundleName);
    }
    // A named bundle whose copy is absent or does not decode leaves its items unknown, so every
    // item copy is kept rather than only those of the readable bundles.
    for (const std::string& bundleName : kept.bundles)
        if (!itemsOfCopy(folder / bundleName, bundleName, kept.items))
            kept.everyItem = true;
    return kept;
}

CopiesTidied tidyBundleCopies(const std::string& dataPath) {
    CopiesTidied tidied;
    const std::filesystem::path folder(dataPath);
    const KeptCopies kept = keptCopiesIn(dataPath);
    // The folder is listed in full before the first removal, so nothing is deleted while a
    // directory iterator is still walking it.
    for (const std::string& name : unnamedCopies(regularFilesIn(folder), kept)) {
        std::error_code error;
        // The size has to be asked before the removal. If that fails it is the largest uintmax_t,
        // which is added as 0 bytes below, and the removal is still tried.
        const uintmax_t size = std::filesystem::file_size(folder / name, error);
        // remove returns false without an error when the file is already gone; such a copy counts
        // neither as removed nor as failed.
        if (!std::filesystem::remove(folder / name, error) || error) {
            // The postfix increment compares the old count, so only the first failure stores its
            // text while later ones are just counted.
            if (error && tidied.failed++ == 0)
                tidied.firstFailure = (folder / name).string() + ": " + error.message();
            continue;
        }
        // The conditional yields one of the two counters itself, and the increment applies to that
        // one.
        ++(isItemCopyName(name) ? tidied.items : tidied.bundles);
        tidied.bytes += size == static_cast<uintmax_t>(-1) ? 0 : size;
    }
    return tidied;
}

std::string tidiedLine(const CopiesTidied& tidied) {
    if (tidied.bundles == 0 && tidied.items == 0 && tidied.failed == 0)
        return {};
    // Kilobytes are rounded up: 1 byte shows as 1 KB, 1024 bytes as 1 KB and 1025 bytes as 2 KB.
    std::string line = "data folder: " + std::to_string(tidied.bundles) + " bundle copies and " +
                       std::to_string(tidied.items) +
                       " item copies that no configuration of the installations' runs names are removed (" +
                       std::to_string((tidied.bytes + 1023) / 1024) + " KB)";
    if (tidied.failed != 0)
        line += "; " + std::to_string(tidied.failed) + " could not be removed (first: " + tidied.firstFailure + ")";
    return line;
}

}  // namespace bundle
