// Publishes a game folder as the terminal runs it: its configuration
// ("config.html") and one compiled bundle that holds every file of the
// folder, each under its path from the folder ("art/ship.png",
// "sounds/touch.ogg") and each read first as the terminal will read it:
//
// (extensions in any case: "art/GOLD.PNG" is a picture, named so; a script and
// a sound are named with ".lua" and ".ogg" in lower case, which the terminal
// adds to the names scripts give)
//
//   .lua           scripts, each compiled once (the main script named in the bundle is "system/main")
//   .png .tga      pictures, under the default image options, each with its hit-test mask
//   .ogg           sounds (Ogg Vorbis)
//   .fnt           bitmap fonts (BMFont descriptions; their pages are pictures of the folder)
//   .vek           text fonts of the program's own format (their pages too)
//   .xml           resource descriptions: the atlases they list
//   .atlas         Spine atlases (their pages too)
//   .json .skel    Spine skeletons, each with the atlas of its own name beside it
//   .bin           binary files, as they are
//   tahoma.ttf     the service screen's font, at the folder's top: published
//                  beside the bundle, where the terminal reads it
//
// Only the folder's own regular files and folders count: a symbolic link, a
// named pipe, a device or socket, and what cannot be read are refused
// without being followed or opened (game_folder.h). A file of any other
// kind, or one that cannot be read so, is an error that names it; the tool
// then reports every such file, each name quoted, and writes nothing. The
// bundle takes the name that the configuration's `main1` gives (16
// hexadecimal digits), and with it its key: the number they spell. The other
// configurations at the folder's top ("bonus.html", which `oxy.Run("bonus")`
// switches to) are published beside "config.html", each naming this bundle
// or one of its own that another game folder publishes (said in a line).
//
// Names that begin with a dot (".git", ".gitignore", an editor's files) are
// left out, with one line that counts them and names the first few. The
// folder must hold the two scripts the terminal runs in every game:
// "system/init.lua" and "system/main.lua".
//
// The publication replaces the output folder whole, in one step
// (tools/bundle_writer/publication.h); an output folder that is the game
// folder, lies inside it or holds it is refused before anything is read.
// A picture or font page whose bytes did not change since the publication
// in place is not processed again: its items are taken from there
// (tools/game_bundle/processed_cache.h).
//
// A terminal that downloaded a bundle keeps it under its name for good: a
// changed game under the name of the publication in place is refused (a
// new version takes a main1 of its own), but with --local, for a terminal
// that reads the output folder itself. Every item's content file is named
// from its name and its content, so a changed picture or sound is fetched
// anew by a terminal that kept the earlier one.
//
// With --message-page the game is published as the message page a terminal
// shows when it has nothing else to run: its "config.html" is published as
// "local_message.html", the name the terminal reads from its working folder,
// so that the output folder's files are what goes there (the bundle is read
// beside its configuration, as --local's is).
//
//   make_game_bundle [--local | --message-page] <game folder> <output folder>
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/vek_params.h"
#include "bundle/res_collector.h"
#include "engine/imgui/imgui_service_font.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/bundle_writer/bundle_writer.h"
#include "tools/bundle_writer/placed_file.h"
#include "tools/bundle_writer/publication.h"
#include "tools/game_bundle/game_atlases.h"
#include "tools/game_bundle/game_folder.h"
#include "tools/game_bundle/game_fonts.h"
#include "tools/game_bundle/game_pictures.h"
#include "tools/game_bundle/game_scripts.h"
#include "tools/game_bundle/game_service_font.h"
#include "tools/game_bundle/game_skeletons.h"
#include "tools/game_bundle/game_sounds.h"

namespace fs = std::filesystem;
using game_bundle::GameFolder;

namespace {

// The bundle's name as a configuration sets it, read by the terminal's own
// parameter store: 16 hexadecimal digits, which are also the output
// folder's file name of the bundle and its key.
std::string bundleName(const std::string& configuration) {
    base::VekParams params;
    std::string error;
    if (!params.runChunk(configuration, &error))
        throw std::runtime_error(error);
    const std::string name = params.getString("main1");
    if (name.empty())
        throw std::runtime_error("it sets no main1, the bundle's name");
    if (!bundle_writer::isBundleName(name))
        throw std::runtime_error("main1 '" + name + "' is no bundle name (16 hexadecimal digits, as \"000000000000f125\")");
    return name;
}

bool isConfiguration(const std::string& path) {
    return path.find('/') == std::string::npos && fs::path(path).extension() == ".html";
}

// A configuration beside "config.html" that a script switches to with
// oxy.Run(<its name>): a name oxy.Run reaches, and a bundle's name, which
// it gives back. The switch loads the bundle it names: this folder's, or
// one of its own that another game folder publishes.
std::string checkConfiguration(const GameFolder& folder, const std::string& path) {
    const std::string name = fs::path(path).stem().string();
    if (!base::VekParams::isAcceptableConfigName(name) || name == "_exit" || name == "_exitLoader")
        throw std::runtime_error("'" + name + "' is no configuration name oxy.Run can switch to");
    return bundleName(folder.read(path));
}

using Publisher = std::function<void(GameFolder&, const std::string&)>;

// What each kind of file becomes.
const std::map<std::string, Publisher>& publishers() {
    static const std::map<std::string, Publisher> table = {
        {".lua", game_bundle::addScript},
        {".png", game_bundle::addPicture},
        {".tga", game_bundle::addPicture},
        {".ogg", game_bundle::addSound},
        {".fnt", game_bundle::addBitmapFont},
        {".vek", game_bundle::addTextFont},
        {".xml", game_bundle::addResourceDescription},
        {".atlas", game_bundle::addSpineAtlas},
        {".json", game_bundle::addSkeleton},
        {".skel", game_bundle::addSkeleton},
        {".bin", game_bundle::addBinary},
    };
    return table;
}

std::string kindsText() {
    std::string text;
    for (const auto& [extension, publisher] : publishers())
        text += (text.empty() ? "" : ", ") + extension;
    return text;
}

// Fills the bundle from every file the walk took; the errors, one a file,
// in `errors`. The configurations are published as they are, beside the
// bundle; `others` receives each one that names another bundle than
// config.html's, with that bundle's name.
void collect(GameFolder& folder, const std::string& mainName, std::vector<game_bundle::Refusal>& errors,
             std::vector<std::pair<std::string, std::string>>& others) {
    for (const std::string& path : folder.files()) {
        const std::string extension = game_bundle::extensionOf(path);
        const auto publisher = publishers().find(extension);
        try {
            if (path == "config.html")
                continue;
            if (isConfiguration(path)) {
                const std::string named = checkConfiguration(folder, path);
                if (!mainName.empty() && named != mainName)
                    others.emplace_back(path, named);
                continue;
            }
            if (extension == ".html" && path.find('/') == std::string::npos)
                throw std::runtime_error("a configuration is named in lower case, \"" + fs::path(path).stem().string() +
                                         ".html\": the terminal reads no other name");
            if (extension == ".html")
                throw std::runtime_error("a configuration belongs at the folder's top, beside config.html");
            if (game_bundle::isTrueTypeFont(path)) {
                game_bundle::checkServiceFont(folder, path);
                continue;
            }
            if (publisher == publishers().end())
                throw std::runtime_error("not a kind of file the bundle holds (" + kindsText() + ")");
            publisher->second(folder, path);
        } catch (const std::exception& e) {
            errors.push_back({path, e.what()});
        }
    }
}

// The scripts the terminal runs in every game, and when: without one of them
// every world it builds fails, and it gives up.
const std::map<std::string, std::string>& requiredScripts() {
    static const std::map<std::string, std::string> table = {
        {"system/init.lua", "the terminal runs it first whenever it builds the game's world (an empty file will do)"},
        {"system/main.lua", "the terminal runs it to start the game: it returns the game's function"},
    };
    return table;
}

void checkRequiredScripts(const GameFolder& folder, std::vector<game_bundle::Refusal>& errors) {
    for (const auto& [path, why] : requiredScripts())
        if (!folder.has(path))
            errors.push_back({path, "missing, and required: " + why});
}

// The files published beside the bundle as they are: the configurations and
// the service screen's font.
std::vector<std::string> besideTheBundle(const GameFolder& folder) {
    std::vector<std::string> found;
    for (const std::string& path : folder.files())
        if (isConfiguration(path) || path == engine::imgui::kServiceFontFile)
            found.push_back(path);
    return found;
}

// The first few of `paths`, each quoted, and how many more there are
// ("a", "a and b", "a, b and c", "a, b, c and 4 more"): a line that names
// what it means without growing with the folder.
std::string namedFew(const std::vector<std::string>& paths) {
    constexpr size_t kNamed = 3;
    const size_t named = std::min(paths.size(), kNamed);
    std::string text;
    for (size_t i = 0; i < named; ++i) {
        const bool last = i + 1 == named && paths.size() <= kNamed;
        text += (i == 0 ? "" : last ? " and " : ", ") + game_bundle::quotedName(paths[i]);
    }
    if (paths.size() > kNamed)
        text += " and " + std::to_string(paths.size() - kNamed) + " more";
    return text;
}

// Why the bundle `files` hold may not replace the publication in place: a
// terminal that downloaded that publication's bundle keeps its copy under
// the bundle's name and never fetches it again, so a changed game under the
// same name would never reach it. "" when nothing is in the way: no
// publication there, another name, the same bytes, or `local` (a terminal
// that reads the output folder itself, as scripts/run runs it). The bundle
// in place is read no further than the new one's size: a longer one
// differs. One that is no regular file (a link, a device) cannot be
// compared, and is refused by name.
std::string renamingNeeded(const fs::path& output, const std::string& name,
                           const std::vector<bundle_writer::PublishedFile>& files, bool local) {
    if (local)
        return std::string();
    const auto published = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.name == name; });
    const uint64_t size = published == files.end() ? 0 : published->bytes.size();
    const fs::path path = output / name;
    const bundle_writer::PlacedFile placed = bundle_writer::readPlacedFile(path, size);
    if (placed.status == bundle_writer::PlacedRead::Missing)
        return std::string();
    if (placed.status == bundle_writer::PlacedRead::Refused)
        return game_bundle::quotedName(path.string()) + ", the bundle of the publication in place, cannot be read (" +
               placed.reason + "), so it cannot be compared with this game's: move it out of the folder or publish "
               "into another one";
    if (placed.status == bundle_writer::PlacedRead::Read && published != files.end() &&
        std::equal(placed.bytes.begin(), placed.bytes.end(), published->bytes.begin(), published->bytes.end(),
                   [](char a, uint8_t b) { return uint8_t(a) == b; }))
        return std::string();
    return "main1 \"" + name + "\" names the bundle published in place, and this game's differs from it: a "
           "terminal that downloaded that one keeps its copy and never fetches this one. Give this version a "
           "main1 of its own in config.html (and in every configuration beside it), or publish with --local "
           "for a terminal that reads this folder itself";
}

// How a game is published: for a server, for a terminal that reads the
// output folder itself, or as a terminal's message page.
enum class Kind { Served, Local, MessagePage };

// The configuration the terminal reads as its message page.
constexpr const char* kMessagePageConfiguration = "local_message.html";

int publish(const fs::path& source, const fs::path& output, Kind kind) {
    const bool local = kind != Kind::Served;
    bundle_writer::checkOutputFolder(source, output);
    GameFolder folder(source);
    const std::vector<std::string>& hidden = folder.hiddenLeftOut();
    if (!hidden.empty())
        std::fprintf(stderr, "make_game_bundle: %s: left out %zu entr%s whose name begins with a dot: %s\n",
                     game_bundle::quotedName(source.string()).c_str(), hidden.size(),
                     hidden.size() == 1 ? "y" : "ies", namedFew(hidden).c_str());
    std::vector<game_bundle::Refusal> errors = folder.refusals();
    std::string name;
    uint64_t key = 0;
    try {
        if (!folder.has("config.html"))
            throw std::runtime_error("missing: the folder has no configuration");
        name = bundleName(folder.read("config.html"));
        bundle::bundleKeyFromName(name, key);
    } catch (const std::exception& e) {
        errors.push_back({"config.html", e.what()});
    }
    folder.bundle.mainScript = "system/main";
    std::string cacheProblem;
    folder.processed.load(output, cacheProblem);
    if (!cacheProblem.empty())
        std::fprintf(stderr, "make_game_bundle: %s: %s\n",
                     game_bundle::quotedName((output / bundle_writer::kProcessedCacheFile).string()).c_str(),
                     cacheProblem.c_str());
    std::vector<std::pair<std::string, std::string>> others;
    collect(folder, name, errors, others);
    checkRequiredScripts(folder, errors);
    if (errors.empty() && folder.processed.taken() != 0)
        std::fprintf(stderr, "make_game_bundle: %zu of %zu pictures and font pages taken from the publication in "
                     "place, their files unchanged\n", folder.processed.taken(), folder.processed.noted());
    if (errors.empty())
        for (const auto& [path, named] : others)
            std::fprintf(stderr,
                         "make_game_bundle: %s names the bundle %s, not this folder's (%s): publish that bundle from "
                         "its own game folder and serve its files beside these\n",
                         game_bundle::quotedName((source / path).string()).c_str(), named.c_str(), name.c_str());
    if (!errors.empty()) {
        // A file may have more than one line (a configuration that is a
        // link, and so none); the summary counts files.
        std::set<std::string> refused;
        for (const game_bundle::Refusal& error : errors) {
            std::fprintf(stderr, "make_game_bundle: %s: %s\n",
                         game_bundle::quotedName((source / error.path).string()).c_str(),
                         game_bundle::oneLine(error.reason).c_str());
            refused.insert(error.path);
        }
        std::fprintf(stderr, "make_game_bundle: nothing published: %zu file(s) cannot go into the bundle\n",
                     refused.size());
        return 1;
    }
    try {
        std::vector<bundle_writer::PublishedFile> files =
            bundle_writer::publicationFiles(folder.bundle, source, name, key, besideTheBundle(folder));
        if (kind == Kind::MessagePage)
            for (bundle_writer::PublishedFile& file : files)
                if (file.name == "config.html")
                    file.name = kMessagePageConfiguration;
        files.push_back(folder.processed.file(folder.bundle, files));
        if (const std::string why = renamingNeeded(output, name, files, local); !why.empty())
            throw std::runtime_error(why);
        bundle_writer::publishFiles(source, output, files);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_game_bundle: %s\n", game_bundle::oneLine(e.what()).c_str());
        std::fprintf(stderr, "make_game_bundle: nothing published: the output folder %s is as it was\n",
                     game_bundle::oneLine(output.string()).c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string option = argc == 4 ? argv[1] : "";
    const Kind kind = option == "--local" ? Kind::Local : option == "--message-page" ? Kind::MessagePage : Kind::Served;
    if (argc != 3 && kind == Kind::Served) {
        std::fprintf(stderr, "usage: %s [--local | --message-page] <game folder> <output folder>\n", argv[0]);
        return 2;
    }
    try {
        return publish(argv[argc - 2], argv[argc - 1], kind);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_game_bundle: %s\n", game_bundle::oneLine(e.what()).c_str());
        return 1;
    }
}
