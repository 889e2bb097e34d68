#pragma once
// A game folder on its way into a bundle: the files it holds, by their
// paths from the folder ("art/ship.png"), and the bundle that is being
// filled from them. Every item goes in once: a second item of one name is
// an error, since the terminal would find only one of them.
//
// The folder is walked without following anything: only its own files and
// folders count. A symbolic link (to a file or a folder, inside the folder
// or out), a named pipe, a device, a socket, a file or folder that cannot be
// read, and a name the terminal would read otherwise (one with "\", which it
// takes for a folder separator) are refused, each under its own path; the
// walk opens no such entry and reads nothing through it.
//
// An entry whose name begins with a dot (".git", ".gitignore", an editor's
// ".main.lua.swp") is no part of the game: it is left out unexamined, at
// any depth, and only noted by its path, so that a folder kept under version
// control publishes as it is.
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <functional>

#include "tools/bundle_writer/bundle_writer.h"
#include "tools/game_bundle/processed_cache.h"

namespace game_bundle {

// An entry that cannot go into the bundle, and why.
struct Refusal {
    std::string path;  // from the folder's root
    std::string reason;
};

class GameFolder {
public:
    // Walks every file below the root; std::runtime_error when the root is
    // no folder or cannot be read.
    explicit GameFolder(std::filesystem::path root);

    const std::filesystem::path& root() const { return _root; }
    // The regular files the walk took, and what it refused, by path.
    const std::set<std::string>& files() const { return _files; }
    const std::vector<Refusal>& refusals() const { return _refusals; }
    bool has(const std::string& path) const { return _files.count(path) != 0; }
    // The paths of the entries left out for a name that begins with a dot,
    // in order (a folder is one entry, whatever it holds).
    const std::vector<std::string>& hiddenLeftOut() const { return _hiddenLeftOut; }
    // The whole file; std::runtime_error naming it when it cannot be read
    // (or is no longer a regular file).
    std::string read(const std::string& path) const;

    // The path from the root of `name` as a file of `folder` names it
    // ("fonts/" and "letters_0.png" give "fonts/letters_0.png"; "..", as in
    // "../art/a.png", steps out of the folder). std::runtime_error when the
    // name is absolute, leaves the game folder, names an entry left out for
    // its dot or names no file of it.
    std::string resolve(const std::string& folder, const std::string& name) const;

    bundle_writer::BundleFile bundle;
    // What the publication in place processed; load it before the files
    // are added.
    ProcessedCache processed;

    // Adds an item; std::runtime_error when one of its name is there
    // already, or when it is larger than the terminal reads an item
    // (kMaxItemBytes), saying what to do for its kind.
    void add(bundle_writer::BundleItem item);
    // The picture `path` of the folder as the page of a font or a skeleton's
    // atlas: listed under the fixed page options, once however many name it.
    // A bitmap font's page goes in as its distance field (distanceFieldPage);
    // one picture cannot be both kinds of page.
    void addPage(const std::string& path, bool distanceField = false);
    // The items that processing the file `path` as `how` ("picture",
    // "page") gives: `process(bytes)` adds them, unless the publication in
    // place made them of the same bytes, whose items are added as they are.
    void addProcessed(const std::string& how, const std::string& path,
                      const std::function<void(const std::string& bytes)>& process);
    // The script `path` as the module loader asks for it ("/" and its path,
    // ending in ".lua"); std::runtime_error for a text longer than the
    // bundle's 16-bit length, or a second script of that name.
    void addScript(const std::string& path, std::string text);

private:
    void walk(const std::string& folder);

    std::filesystem::path _root;
    std::set<std::string> _files;
    std::vector<Refusal> _refusals;
    std::vector<std::string> _hiddenLeftOut;
    std::set<std::string> _itemNames;
    std::set<std::string> _distanceFieldPages;
};

// The most bytes an item of the bundle may hold: the terminal refuses a
// packed item that declares more (base/cached_data.h). Of the kinds, only a
// binary file can be split to keep within it.
constexpr size_t kMaxItemBytes = 50000000;

// A file's extension in lower case, with its dot (".png" for "art/GOLD.PNG";
// "" when it has none): the kind of a file goes by its extension in any
// case.
std::string extensionOf(const std::string& path);
// The name under which the terminal asks for a file whose extension it adds
// itself (a script's ".lua", a sound's ".ogg"): the path with its extension,
// in whatever case, written as `extension` ("sounds/WIN.OGG" gives
// "sounds/WIN.ogg").
std::string nameAskedFor(const std::string& path, const std::string& extension);

// Whether a name of the folder is one the walk leaves out: it begins with a
// dot.
bool isHiddenName(std::string_view name);

// The folder part of a path, with its "/" ("fonts/letters.fnt" gives
// "fonts/"; a file at the root gives "").
std::string folderOf(const std::string& path);

// A file name as the tool's lines show it: in double quotes, '"' and '\'
// and control characters written as C escapes ("a\nb" shows as "a\nb"
// with a backslash), so that no name can split or imitate a line.
std::string quotedName(std::string_view name);
// Any other text of a line with its control characters so escaped.
std::string oneLine(std::string_view text);

}  // namespace game_bundle
