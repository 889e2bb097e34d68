// Publishes a game folder as the terminal runs it: its configuration
// ("config.html") and one compiled bundle that holds every script (".lua"),
// picture (".png") and sound (".ogg") of the folder, each under its path
// from the folder ("art/ship.png", "sounds/touch.ogg"), pictures under the
// default image options. The bundle takes the name that the configuration's
// `main1` gives, and with it its key: the name's hexadecimal digits. The
// main script named in the bundle is "system/main".
//
//   make_game_bundle <game folder> <output folder>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "base/vek_params.h"
#include "bundle/compiled_bundle.h"
#include "bundle/res_collector.h"
#include "bundle/res_collector_prop.h"
#include "engine/render/image_decoding.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/bundle_writer/bundle_writer.h"

namespace fs = std::filesystem;

namespace {

// The bundle's name as the configuration sets it, read by the terminal's
// own parameter store.
std::string bundleName(const std::string& configuration) {
    base::VekParams params;
    std::string error;
    if (!params.runChunk(configuration, &error))
        throw std::runtime_error("config.html: " + error);
    const std::string name = params.getString("main1");
    if (name.empty())
        throw std::runtime_error("config.html sets no main1, the bundle's name");
    return name;
}

bundle_writer::BundleItem picture(const std::string& name, std::string png) {
    engine::ImageType type = engine::ImageType::unknown;
    int width = 0, height = 0;
    if (!engine::readImageSize(png.data(), png.size(), type, width, height) || type != engine::ImageType::PNG)
        throw std::runtime_error(name + " is not a PNG picture");
    return bundle_writer::publishedImage(name + bundle::ResCollectorProp().key(), std::move(png), width, height);
}

void publish(const fs::path& source, const fs::path& output) {
    const std::string name = bundleName(bundle_writer::readWholeFile(source / "config.html"));
    uint64_t key = 0;
    if (!bundle::bundleKeyFromName(name, key))
        throw std::runtime_error("main1 '" + name + "' is no bundle name (it begins with hexadecimal digits)");
    bundle_writer::BundleFile out;
    out.mainScript = "system/main";
    bundle_writer::addScripts(out, source, source);
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file())
            continue;
        const std::string path = fs::relative(entry.path(), source).generic_string();
        const std::string extension = entry.path().extension().string();
        if (extension == ".png")
            out.items.push_back(picture(path, bundle_writer::readWholeFile(entry.path())));
        else if (extension == ".ogg")
            out.items.push_back(bundle_writer::publishedSound(path, bundle_writer::readWholeFile(entry.path())));
    }
    bundle_writer::publishFolder(out, source, output, name, key);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <game folder> <output folder>\n", argv[0]);
        return 2;
    }
    try {
        publish(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_game_bundle: %s\n", e.what());
        return 1;
    }
    return 0;
}
