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
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bundle/atlas_desc.h"
#include "bundle/compiled_bundle.h"
#include "engine/render/memory_texture.h"
#include "engine/res/atlas_packer.h"
#include "tools/bundle_writer/bundle_content.h"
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

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A content's identity: two halves of the name's hash, the second salted.
uint64_t nameHash(const std::string& name) {
    return uint64_t(bundle::compiledNameKey(name)) << 32 | bundle::compiledNameKey(name + "#");
}

BundleItem item(const std::string& name, uint8_t kind, std::string content) {
    BundleItem i;
    i.name = name;
    i.nameHash = nameHash(name);
    i.content = std::move(content);
    i.block = 0;  // the demo builds its scene once block 0 has arrived
    i.kind = kind;
    i.deflate = true;
    return i;
}

BundleItem imageItem(const std::string& name, const Image& image) {
    BundleItem i = item(name, bundle::kResKindImage, bundle_writer::tgaImage(image.width, image.height, image.words()));
    i.width = uint16_t(image.width);
    i.height = uint16_t(image.height);
    return i;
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

// The length of an Ogg Vorbis file in milliseconds: the last page's granule
// position over the identification header's sample rate; 0 when unreadable.
uint32_t oggDuration(const std::string& bytes) {
    const size_t id = bytes.find("\x01vorbis");
    const size_t last = bytes.rfind("OggS");
    if (id == std::string::npos || last == std::string::npos || id + 16 > bytes.size() || last + 14 > bytes.size())
        return 0;
    const auto u8 = [&](size_t at) { return uint64_t(uint8_t(bytes[at])); };
    const uint64_t rate = u8(id + 12) | u8(id + 13) << 8 | u8(id + 14) << 16 | u8(id + 15) << 24;
    uint64_t granule = 0;
    for (int b = 7; b >= 0; --b)
        granule = granule << 8 | u8(last + 6 + size_t(b));
    return rate ? uint32_t(granule * 1000 / rate) : 0;
}

// The scripts of the tree, keyed as the module loader asks for them.
void addScripts(BundleFile& out, const fs::path& source) {
    for (const char* folder : {"system", "demo"})
        for (const auto& entry : fs::recursive_directory_iterator(source / folder))
            if (entry.is_regular_file() && entry.path().extension() == ".lua")
                out.scripts.emplace_back("/" + fs::relative(entry.path(), source).generic_string(), readFile(entry.path()));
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
    out.items.push_back(item(folder + "ribbon.atlas", bundle::kResKindBinary, readFile(source / "demo/anim/ribbon.atlas")));
    out.items.push_back(item(folder + "ribbon.json", bundle::kResKindBinary, readFile(source / "demo/anim/ribbon.json")));
    out.items.push_back(imageItem(folder + "ribbon.png?0110?1?0?", drawRibbonPage()));
}

void publish(const fs::path& source, const fs::path& output) {
    BundleFile out;
    out.mainScript = "demo/main";
    addScripts(out, source);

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
        BundleItem sound = item(std::string(kScriptFolder) + "sounds/" + entry.path().filename().string(), bundle::kResKindSound,
                                readFile(entry.path()));
        sound.duration = oggDuration(sound.content);
        out.items.push_back(sound);
    }

    fs::create_directories(output);
    out.writeFiles(output.string(), kBundleName, kBundleKey);
    fs::copy_file(source / "config.html", output / "config.html", fs::copy_options::overwrite_existing);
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
