/*
 * Converts the record between its text and a map, and picks the copies in the data folder that can
 * go. unnamedCopies() sorts each file name by its shape alone, as an item's copy, a bundle's copy
 * or neither, and lists the first two kinds when the kept sets lack them. It only returns names;
 * nothing is deleted here.
 */
#include "bundle/named_bundles.h"

#include <cstdio>

#include "bundle/res_collector.h"

namespace bundle {

namespace {

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// A name that a line of the record can hold: no tab, no line break, not empty.
bool fitsALine(std::string_view text) {
    return !text.empty() && text.find_first_of("\t\r\n") == std::string_view::npos;
}

}  // namespace

NamedBundles readNamedBundles(std::string_view text) {
    NamedBundles record;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Steps past the line before any check, so that each `continue` below still moves on:
        // "a\tb\nc" leaves "c", which then ends the loop as a cut line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (end == std::string_view::npos)
            break;  // a last line without its end was cut short
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            continue;
        const std::string_view configuration = line.substr(0, tab);
        const std::string_view bundleName = line.substr(tab + 1);
        // The split is at the first tab, so a second one lands in the bundle name and the line is
        // skipped. For a configuration listed twice, the later line wins.
        if (fitsALine(configuration) && fitsALine(bundleName))
            record[std::string(configuration)] = std::string(bundleName);
    }
    return record;
}

std::string writeNamedBundles(const NamedBundles& record) {
    std::string text;
    for (const auto& [configuration, bundleName] : record)
        if (fitsALine(configuration) && fitsALine(bundleName))
            text += configuration + "\t" + bundleName + "\n";
    return text;
}

bool isItemCopyName(std::string_view fileName) {
    // The size is tested first because substr(16) throws on a name shorter than 16.
    if (fileName.size() != 18 || fileName.substr(16) != ".1")
        return false;
    for (size_t i = 0; i < 16; ++i)
        if (!isLowerHex(fileName[i]))
            return false;
    return true;
}

bool isBundleCopyName(std::string_view fileName) {
    uint64_t key = 0;
    // An item's copy also begins with hexadecimal digits, so it has to be ruled out explicitly.
    // The key itself is not used.
    return !fileName.empty() && fileName[0] != '.' && fileName.find('/') == std::string_view::npos &&
           !isItemCopyName(fileName) && bundleKeyFromName(fileName, key);
}

std::string itemCopyName(uint64_t nameHash) {
    // Sixteen digits and the closing null; a hash of 255 gives "00000000000000ff.1".
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(nameHash));
    return std::string(hex) + ".1";
}

std::vector<std::string> unnamedCopies(const std::vector<std::string>& files, const KeptCopies& kept) {
    std::vector<std::string> removed;
    if (kept.everything)
        return removed;
    for (const std::string& name : files) {
        if (isItemCopyName(name)) {
            // `everyItem` spares item copies only; bundle copies that no record names are still
            // listed.
            if (!kept.everyItem && kept.items.count(name) == 0)
                removed.push_back(name);
        } else if (isBundleCopyName(name) && kept.bundles.count(name) == 0) {
            removed.push_back(name);
        }
    }
    return removed;
}

}  // namespace bundle
