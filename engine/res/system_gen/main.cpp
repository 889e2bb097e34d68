// Generates the resource part of the built-in system archive: the resource
// description "res.xml", its prebuilt atlas (meta description and page) and
// the "system" and "mono" bitmap fonts rendered from DejaVu with FreeType.
// Every pixel is drawn here; the build zips the output with the shader
// sources and compiles the zip into the program.
//
// usage: vek_system_gen OUTPUT_DIR SANS_TTF MONO_TTF
#include <cstdio>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>

#include "bitmap_font_builder.h"
#include "canvas.h"
#include "system_atlas_builder.h"
#include "system_icons.h"

namespace {

using namespace sysgen;

std::vector<unsigned> printableAscii() {
    std::vector<unsigned> codes;
    for (unsigned c = 32; c < 127; ++c)
        codes.push_back(c);
    return codes;
}

std::string resourceDescription(const std::vector<SystemImage>& images) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n<resources>\n";
    out << "  <set path=\"system/anims\"/>\n  <atlas>\n";
    for (const SystemImage& image : images)
        out << "    <image file=\"" << image.file << "\"" << image.extraAttributes << "/>\n";
    out << "  </atlas>\n";
    out << "  <set path=\"system/fonts\"/>\n";
    out << "  <font file=\"system.fnt\" version=\"7\"/>\n";
    out << "  <font file=\"mono.fnt\" version=\"7\"/>\n";
    out << "</resources>\n";
    return out.str();
}

// Mirrors res.xml element by element: an empty "set" for each set.
std::string metaDescription(const std::string& atlasElement) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n<resources version=\"2\">\n  <set/>\n" << atlasElement;
    out << "  <set/>\n  <font sf=\"1\" size=\"12\"/>\n  <font sf=\"1\" size=\"12\"/>\n</resources>\n";
    return out.str();
}

void generate(const std::filesystem::path& outDir, const std::string& sansTtf, const std::string& monoTtf) {
    std::filesystem::create_directories(outDir / "res.xml.ox" / "atlas");
    std::filesystem::create_directories(outDir / "fonts");

    const std::vector<SystemImage> images = drawSystemImages();
    const SystemAtlas atlas = buildSystemAtlas(images, 256, "1_0.tga");
    writeFile((outDir / "res.xml").string(), resourceDescription(images));
    writeFile((outDir / "res.xml.ox" / "meta.xml").string(), metaDescription(atlas.metaAtlasElement));
    writeFile((outDir / "res.xml.ox" / "atlas" / "1_0.tga").string(), atlas.page.encodeTga());

    BitmapFontRequest system;
    system.ttfPath = sansTtf;
    system.faceName = "DejaVu Sans";
    system.pageFile = "system_0.tga";
    system.pixelSize = 12;
    system.lineHeight = 15;
    system.base = 12;
    system.pageWidth = 128;
    system.pageHeight = 64;
    system.codePoints = printableAscii();
    // Degree, multiplication sign, ellipsis and euro: the extra signs of titles.
    system.codePoints.insert(system.codePoints.end(), {0xB0u, 0xD7u, 0x2026u, 0x20ACu});
    const BitmapFont systemFont = buildBitmapFont(system);
    writeFile((outDir / "fonts" / "system.fnt").string(), systemFont.description);
    writeFile((outDir / "fonts" / "system_0.tga").string(), systemFont.page.encodeTga());

    BitmapFontRequest mono;
    mono.ttfPath = monoTtf;
    mono.faceName = "DejaVu Sans Mono";
    mono.pageFile = "mono_0.tga";
    mono.pixelSize = 12;
    mono.lineHeight = 13;
    mono.base = 11;
    mono.pageWidth = 128;
    mono.pageHeight = 128;
    mono.codePoints = printableAscii();
    // Signs, arrows and box drawing for the overlay's tables and bars.
    mono.codePoints.insert(mono.codePoints.end(),
                           {0xB0u, 0xB1u, 0xB2u, 0xB3u, 0xB5u, 0xD7u, 0xF7u, 0x2022u, 0x2026u, 0x20ACu,
                            0x2190u, 0x2191u, 0x2192u, 0x2193u, 0x2194u, 0x2195u, 0x2500u, 0x2502u, 0x250Cu,
                            0x2510u, 0x2514u, 0x2518u, 0x251Cu, 0x2524u, 0x252Cu, 0x2534u, 0x253Cu, 0x2588u,
                            0x2591u, 0x2592u});
    const BitmapFont monoFont = buildBitmapFont(mono);
    writeFile((outDir / "fonts" / "mono.fnt").string(), monoFont.description);
    writeFile((outDir / "fonts" / "mono_0.tga").string(), monoFont.page.encodeTga());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR SANS_TTF MONO_TTF\n", argv[0]);
        return 2;
    }
    try {
        generate(argv[1], argv[2], argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "system archive generator: %s\n", e.what());
        return 1;
    }
    return 0;
}
