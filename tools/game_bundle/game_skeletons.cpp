#include "tools/game_bundle/game_skeletons.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include "bundle/compiled_bundle.h"
#include "spine/atlas.h"
#include "spine/skeleton_binary.h"
#include "spine/skeleton_data.h"
#include "spine/skeleton_json.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/game_bundle/game_folder.h"
#include "tools/game_bundle/game_pictures.h"

namespace game_bundle {
namespace {

// Gives each page the size of its picture, as the terminal's loader does,
// and notes the pictures.
class PageSizes : public spine::TextureLoader {
public:
    explicit PageSizes(const GameFolder& folder) : _folder(folder) {}
    void load(spine::AtlasPage& page, const std::string& path) override {
        // The atlas gives its folder followed by the page's name: the name
        // is resolved from that folder as a font's page is, so that an
        // absolute name or a step out of the folder is told as such.
        const std::string atlasFolder = path.substr(0, path.size() - page.name.size());
        const std::string picture = _folder.resolve(atlasFolder, page.name);
        const Picture read = readPicture(picture, _folder.read(picture));
        page.width = read.width;
        page.height = read.height;
        page.setRendererObject(this);
        pages.push_back(picture);
    }
    void unload(void*) override {}

    std::vector<std::string> pages;

private:
    const GameFolder& _folder;
};

std::unique_ptr<spine::Atlas> readAtlas(const GameFolder& folder, const std::string& path, PageSizes& pages) {
    const std::string text = folder.read(path);
    try {
        return std::make_unique<spine::Atlas>(text, folderOf(path), &pages, true);
    } catch (const spine::ReadError& e) {
        throw std::runtime_error(std::string("not a Spine atlas: ") + e.what());
    }
}

// The atlas beside a skeleton: the same name with the extension ".atlas" in
// any case ("HERO.ATLAS" beside "HERO.JSON"), the lower-case one first;
// "" when there is none.
std::string atlasBeside(const GameFolder& folder, const std::string& stem) {
    if (folder.has(stem + ".atlas"))
        return stem + ".atlas";
    for (const std::string& path : folder.files())
        if (path.size() == stem.size() + 6 && path.compare(0, stem.size(), stem) == 0 &&
            extensionOf(path) == ".atlas")
            return path;
    return std::string();
}

}  // namespace

void addSpineAtlas(GameFolder& folder, const std::string& path) {
    PageSizes pages(folder);
    const std::unique_ptr<spine::Atlas> atlas = readAtlas(folder, path, pages);
    if (pages.pages.empty())
        throw std::runtime_error("the Spine atlas has no pages");
    bundle_writer::BundleItem item = bundle_writer::publishedItem(path, bundle::kResKindBinary, folder.read(path));
    item.names = pages.pages;
    folder.add(item);
    for (const std::string& page : pages.pages)
        folder.addPage(page);
}

void addSkeleton(GameFolder& folder, const std::string& path) {
    const std::string stem = path.substr(0, path.rfind('.'));
    const std::string atlasPath = atlasBeside(folder, stem);
    if (atlasPath.empty())
        throw std::runtime_error("a skeleton is read with its atlas beside it, " + quotedName(stem + ".atlas") +
                                 ", which is missing");
    PageSizes pages(folder);
    const std::unique_ptr<spine::Atlas> atlas = readAtlas(folder, atlasPath, pages);
    const std::string bytes = folder.read(path);
    std::unique_ptr<spine::SkeletonData> data;
    std::string error;
    if (extensionOf(path) == ".json") {
        spine::SkeletonJson reader(atlas.get());
        reader.setScale(1);
        data = reader.readSkeletonData(bytes);
        error = reader.getError();
    } else {
        spine::SkeletonBinary reader(atlas.get());
        reader.setScale(1);
        data = reader.readSkeletonData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        error = reader.getError();
    }
    if (!data)
        throw std::runtime_error("the skeleton cannot be read with " + quotedName(atlasPath) + ": " + error);
    folder.add(bundle_writer::publishedItem(path, bundle::kResKindBinary, bytes));
}

}  // namespace game_bundle
