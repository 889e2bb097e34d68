#pragma once
// Which of the data folder's copies of bundles and items a start keeps.
// Every bundle a terminal downloads stays in data/ under its name, and every
// item of it as "<16 hex digits>.1", so a cabinet that takes a new version
// each week would fill its disk. Each installation keeps a record beside
// them of the bundle every configuration of its runs last named (the one it
// starts with, a lobby's games, the message page, any configuration a
// script switched to), written whenever such a bundle is installed from
// data/; a configuration published again names a new bundle and its record
// line follows it. What no record names, and no item a named bundle lists,
// is the copy of a configuration that names something else now.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bundle {

// The record of one installation: configuration name -> bundle name.
using NamedBundles = std::map<std::string, std::string>;

// The record's file in data/: this prefix and the installation's identity
// (the hash its store's file is named by). No hexadecimal digit starts it,
// so that it never has the shape of a bundle's copy.
constexpr const char* kNamedBundlesPrefix = "named-bundles-";

// One line per configuration, "<configuration>\t<bundle>". Reading skips a
// line that is not of that shape (a record cut by a crash loses no other).
NamedBundles readNamedBundles(std::string_view text);
std::string writeNamedBundles(const NamedBundles& record);

// An item's copy: 16 lower-case hexadecimal digits and ".1".
bool isItemCopyName(std::string_view fileName);
// A bundle's copy: a name the loader takes a bundle's key from (it begins
// with hexadecimal digits), no item's, and no hidden file's (a temporary).
bool isBundleCopyName(std::string_view fileName);
// The copy's name of an item of this name hash.
std::string itemCopyName(uint64_t nameHash);

// What the records keep: the bundles they name, and the items those
// bundles list. `everyItem` when a named bundle could not be read (missing
// or damaged): its items are not known, so none is removed; `everything`
// when a record could not be read: it may name any copy.
struct KeptCopies {
    std::set<std::string> bundles;
    std::set<std::string> items;
    bool everyItem = false;
    bool everything = false;
};

// The files of `files` (names in data/, regular files only) to remove:
// bundle copies no record names and item copies no named bundle lists.
// Every other name (a record, a temporary, anything else) stays.
// Nothing at all with `everything`.
std::vector<std::string> unnamedCopies(const std::vector<std::string>& files, const KeptCopies& kept);

}  // namespace bundle
