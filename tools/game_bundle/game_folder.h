#pragma once
// A game folder on its way into a bundle: the files it holds, by their
// paths from the folder ("art/ship.png"), and the bundle that is being
// filled from them. Every item goes in once: a second item of one name is
// an error, since the terminal would find only one of them.
#include <filesystem>
#include <set>
#include <string>

#include "tools/bundle_writer/bundle_writer.h"

namespace game_bundle {

class GameFolder {
public:
    // Lists every file below the root.
    explicit GameFolder(std::filesystem::path root);

    const std::filesystem::path& root() const { return _root; }
    const std::set<std::string>& files() const { return _files; }
    bool has(const std::string& path) const { return _files.count(path) != 0; }
    // The whole file; std::runtime_error naming it when it cannot be read.
    std::string read(const std::string& path) const;

    // The path from the root of `name` as a file of `folder` names it
    // ("fonts/" and "letters_0.png" give "fonts/letters_0.png"; "..", as in
    // "../art/a.png", steps out of the folder). std::runtime_error when the
    // name leaves the game folder or names no file of it.
    std::string resolve(const std::string& folder, const std::string& name) const;

    bundle_writer::BundleFile bundle;

    // Adds an item; std::runtime_error when one of its name is there already.
    void add(bundle_writer::BundleItem item);
    // The picture `path` of the folder as the page of a font or a skeleton's
    // atlas: listed under the fixed page options, once however many name it.
    // A bitmap font's page goes in as its distance field (distanceFieldPage);
    // one picture cannot be both kinds of page.
    void addPage(const std::string& path, bool distanceField = false);

private:
    std::filesystem::path _root;
    std::set<std::string> _files;
    std::set<std::string> _itemNames;
    std::set<std::string> _distanceFieldPages;
};

// The folder part of a path, with its "/" ("fonts/letters.fnt" gives
// "fonts/"; a file at the root gives "").
std::string folderOf(const std::string& path);

}  // namespace game_bundle
