// Publishes the demo as a compiled bundle: its scripts, an atlas packed from
// pictures drawn here (with the layout the scripts cut it by, written as a
// Lua module), a bitmap font and a text font of the program's own format
// drawn from the demo's pixel letters, and its sounds; each content as an
// item of block 0, written with the bundle and the configuration into the
// output folder, which the terminal runs in.
//
//   make_demo_bundle <demo source folder> <output folder>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "bundle/atlas_desc.h"
#include "bundle/compiled_bundle.h"
#include "engine/render/memory_texture.h"
#include "engine/res/atlas_packer.h"
#include "tools/bundle_writer/bundle_content.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/bundle_writer/bundle_writer.h"
#include "tools/demo_bundle/demo_art.h"
#include "tools/demo_bundle/text_font.h"
#include "tools/bundle_writer/text_font_writer.h"

namespace fs = std::filesystem;
using bundle_writer::BundleFile;
using bundle_writer::BundleItem;
using demo_bundle::Image;

namespace {

constexpr const char* kBundleName = "000000000000de30";
constexpr uint64_t kBundleKey = 0xde30;
constexpr int kAtlasSize = 256;
// Where the scripts that name the pictures live: their names resolve here.
constexpr const char* kScriptFolder = "demo/";

struct Picture {
    std::string name;  // as the scripts name it, relative to their folder
    Image image;
    engine::Rect place;
};

BundleItem item(const std::string& name, uint8_t kind, std::string content) {
    return bundle_writer::publishedItem(name, kind, std::move(content));
}

BundleItem imageItem(const std::string& name, const Image& image) {
    return bundle_writer::publishedImage(name, bundle_writer::tgaImage(image.width, image.height, image.words()),
                                         image.width, image.height);
}

// A font item of the scripts' folder and its one page image, listed under
// the image options its kind looks the page up with.
void addFont(BundleFile& out, const std::string& name, uint8_t kind, std::string content, const std::string& page,
             const std::string& pageOptions, const Image& image) {
    BundleItem font = item(std::string(kScriptFolder) + name, kind, std::move(content));
    font.names = {page};
    out.items.push_back(font);
    out.items.push_back(imageItem(page + pageOptions, image));
}

std::vector<Picture> drawPictures() {
    std::vector<Picture> pictures;
    const std::pair<const char*, uint32_t> gems[] = {
        {"ruby", 0xD6304A}, {"emerald", 0x2EBD6B}, {"sapphire", 0x3A6FE0}, {"amethyst", 0x9B4FD6}};
    for (const auto& [name, colour] : gems)
        pictures.push_back({std::string("art/") + name + ".tga", demo_bundle::drawGem(64, colour), {}});
    const int frames = 8;
    for (int i = 0; i < frames; ++i)
        pictures.push_back({"art/coin_" + std::to_string(i) + ".tga", demo_bundle::drawCoin(48, i, frames), {}});
    return pictures;
}

// Packs the pictures into one image; each learns its place.
Image packAtlas(std::vector<Picture>& pictures) {
    engine::MemoryTexture atlas;
    atlas.init(kAtlasSize, kAtlasSize, engine::TextureFormat::R8G8B8A8);
    atlas.fillZero();
    engine::AtlasPacker packer;
    packer.reset(kAtlasSize, kAtlasSize);
    for (Picture& p : pictures) {
        const engine::ImageData data(p.image.width, p.image.height, p.image.width * 4, engine::TextureFormat::R8G8B8A8,
                                     p.image.rgba.data());
        if (!packer.place(&atlas, data, p.place, 1, 1))
            throw std::runtime_error("the atlas is too small for " + p.name);
    }
    Image out(kAtlasSize, kAtlasSize);
    const engine::ImageData pixels = atlas.lock();
    for (int y = 0; y < kAtlasSize; ++y)
        std::copy_n(pixels.getPixelPtr(0, y), size_t(kAtlasSize) * 4, out.at(0, y));
    return out;
}

// The layout module: where each picture lies, in the description's id order.
std::string layoutModule(const std::vector<Picture>& pictures) {
    std::ostringstream lua;
    lua << "-- Made by the build (tools/demo_bundle): where the packer put each picture\n"
           "-- in the atlas image, in the order of the atlas description's ids.\n"
           "return {\n"
           "    image = \"art/atlas.tga\",\n"
           "    font = \"fonts/title.fnt\",\n"
           "    fontSize = "
        << demo_bundle::kFontSize << ",\n    pictures = {\n";
    for (const Picture& p : pictures)
        lua << "        {name = \"" << p.name << "\", x = " << p.place.x << ", y = " << p.place.y << ", w = " << p.place.w
            << ", h = " << p.place.h << "},\n";
    lua << "    },\n    gems = {1, 2, 3, 4},\n    coin = {first = 5, count = 8},\n}\n";
    return lua.str();
}

// The page of the demo's skeleton: a 12 x 120 ribbon at (2, 4) of a 16 x 128
// image, gold at its foot fading to orange at its tip, with lighter edges.
Image drawRibbonPage() {
    Image page(16, 128);
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 12; ++x) {
            uint8_t* p = page.at(2 + x, 4 + y);
            const bool edge = x == 0 || x == 11;
            const int t = y * 255 / 119;  // 0 at the tip, 255 at the foot
            p[0] = uint8_t(edge ? 255 : 240);
            p[1] = uint8_t(edge ? 230 : 120 + t * 90 / 255);
            p[2] = uint8_t(edge ? 160 : 40);
            p[3] = 255;
        }
    }
    return page;
}

// The skeleton files written by hand beside the scripts (demo/anim/) and
// their page, under the names the scripts give from their folder.
void addSkeleton(BundleFile& out, const fs::path& source) {
    const std::string folder = std::string(kScriptFolder) + "anim/";
    for (const char* file : {"ribbon.atlas", "ribbon.json"})
        out.items.push_back(
            item(folder + file, bundle::kResKindBinary, bundle_writer::readWholeFile(source / "demo/anim" / file)));
    out.items.push_back(imageItem(folder + "ribbon.png?0110?1?0?", drawRibbonPage()));
}

void publish(const fs::path& source, const fs::path& output) {
    BundleFile out;
    out.mainScript = "demo/main";
    for (const char* folder : {"system", "demo"})
        bundle_writer::addScripts(out, source, source / folder);

    std::vector<Picture> pictures = drawPictures();
    const Image atlas = packAtlas(pictures);
    out.scripts.emplace_back("/demo/atlas.lua", layoutModule(pictures));
    out.items.push_back(imageItem(std::string(kScriptFolder) + "art/atlas.tga?1010?1?0?", atlas));
    // The scripts describe the atlas by its pictures; the bundle lists it
    // under the description's name.
    bundle::OxyAtlasDesc description;
    for (size_t i = 0; i < pictures.size(); ++i)
        description.imagesById[int32_t(i + 1)] = kScriptFolder + pictures[i].name;
    out.items.push_back(item(description.name() + ".atlas", bundle::kResKindBinary, "atlas"));

    const std::string page = std::string(kScriptFolder) + "fonts/title_0.tga";
    const demo_bundle::FontPage font = demo_bundle::drawFontPage(page);
    addFont(out, "fonts/title.fnt", bundle::kResKindFont, bundle_writer::compiledFont(font.description), page,
            "?0110?1?0?", font.page);
    // The own text font, its page under the same fixed page options.
    const std::string textPage = std::string(kScriptFolder) + "fonts/text_0.tga";
    const demo_bundle::TextFontPage text = demo_bundle::drawTextFont(textPage);
    addFont(out, "fonts/text.vek", bundle::kResKindFontVek, bundle_writer::compiledTextFontContent(text.font), textPage,
            "?0110?1?0?", text.page);

    addSkeleton(out, source);

    // Named, like the pictures, as the demo's scripts name them from their
    // folder: "sounds/click." there, and the sound classes add "ogg".
    for (const auto& entry : fs::directory_iterator(source / "sounds")) {
        if (entry.path().extension() != ".ogg")
            continue;
        out.items.push_back(bundle_writer::publishedSound(
            std::string(kScriptFolder) + "sounds/" + entry.path().filename().string(),
            bundle_writer::readWholeFile(entry.path())));
    }

    bundle_writer::publishFolder(out, source, output, kBundleName, kBundleKey);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <demo source folder> <output folder>\n", argv[0]);
        return 2;
    }
    try {
        publish(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_demo_bundle: %s\n", e.what());
        return 1;
    }
    return 0;
}
