// Publishes a game folder as the terminal runs it: its configuration
// ("config.html") and one compiled bundle that holds every file of the
// folder, each under its path from the folder ("art/ship.png",
// "sounds/touch.ogg") and each read first as the terminal will read it:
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
//
// Only the folder's own regular files and folders count: a symbolic link, a
// named pipe, a device or socket, and what cannot be read are refused
// without being followed or opened (game_folder.h). A file of any other
// kind, or one that cannot be read so, is an error that names it; the tool
// then reports every such file, each name quoted, and writes nothing. The
// bundle takes the name that the configuration's `main1` gives, and with it
// its key: the name's hexadecimal digits.
//
//   make_game_bundle <game folder> <output folder>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/vek_params.h"
#include "bundle/res_collector.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/bundle_writer/bundle_writer.h"
#include "tools/game_bundle/game_atlases.h"
#include "tools/game_bundle/game_folder.h"
#include "tools/game_bundle/game_fonts.h"
#include "tools/game_bundle/game_pictures.h"
#include "tools/game_bundle/game_scripts.h"
#include "tools/game_bundle/game_skeletons.h"
#include "tools/game_bundle/game_sounds.h"

namespace fs = std::filesystem;
using game_bundle::GameFolder;

namespace {

// The bundle's name as the configuration sets it, read by the terminal's
// own parameter store.
std::string bundleName(const std::string& configuration) {
    base::VekParams params;
    std::string error;
    if (!params.runChunk(configuration, &error))
        throw std::runtime_error(error);
    const std::string name = params.getString("main1");
    if (name.empty())
        throw std::runtime_error("it sets no main1, the bundle's name");
    return name;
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
// in `errors`.
void collect(GameFolder& folder, std::vector<game_bundle::Refusal>& errors) {
    for (const std::string& path : folder.files()) {
        if (path == "config.html")
            continue;
        const std::string extension = fs::path(path).extension().string();
        const auto publisher = publishers().find(extension);
        try {
            if (publisher == publishers().end())
                throw std::runtime_error("not a kind of file the bundle holds (" + kindsText() + ")");
            publisher->second(folder, path);
        } catch (const std::exception& e) {
            errors.push_back({path, e.what()});
        }
    }
}

int publish(const fs::path& source, const fs::path& output) {
    GameFolder folder(source);
    std::vector<game_bundle::Refusal> errors = folder.refusals();
    std::string name;
    uint64_t key = 0;
    try {
        if (!folder.has("config.html"))
            throw std::runtime_error("missing: the folder has no configuration");
        name = bundleName(folder.read("config.html"));
        if (!bundle::bundleKeyFromName(name, key))
            throw std::runtime_error("main1 '" + name + "' is no bundle name (it begins with hexadecimal digits)");
    } catch (const std::exception& e) {
        errors.push_back({"config.html", e.what()});
    }
    folder.bundle.mainScript = "system/main";
    collect(folder, errors);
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
    bundle_writer::publishFolder(folder.bundle, source, output, name, key);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <game folder> <output folder>\n", argv[0]);
        return 2;
    }
    try {
        return publish(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_game_bundle: %s\n", game_bundle::oneLine(e.what()).c_str());
        return 1;
    }
}
