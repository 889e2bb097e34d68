// The terminal's side of the comparisons with other engines (bench/compare_*):
// two small games published as compiled bundles, each in a folder the
// terminal runs in, as the demo is.
//   <out>/empty:   a main script that does nothing; the process ends after
//                  its second frame (the first one is presented by then);
//   <out>/sprites: rotated 32 x 32 sprites of one bundle picture on an
//                  800 x 600 stage at scale 1, their count from the parameter
//                  "sprites", moved by Lua every frame when "sprites_moved"
//                  is 1. The picture is peer_picture below, which the LOVE
//                  side draws with the same formula;
//   <out>/json:    when the JSON comparison's script is given, its work run
//                  inside the running terminal's main world (bench/
//                  compare_json) from its 30th frame on, resumed once a
//                  frame, with the arguments from the parameters
//                  "json_document", "json_rounds", "json_work" and
//                  "json_regime"; the process ends once it has finished.
//
//   make_peer_games <output folder> [JSON comparison script]
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bundle/compiled_bundle.h"
#include "tools/bundle_writer/bundle_content.h"
#include "tools/bundle_writer/bundle_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBundleName = "0000000000009ee5";
constexpr uint64_t kBundleKey = 0x9ee5;

uint64_t nameHash(const std::string& name) {
    return uint64_t(bundle::compiledNameKey(name)) << 32 | bundle::compiledNameKey(name + "#");
}

// Opaque, so that blending cannot differ between the engines: red along x,
// green along y, a blue ring.
std::vector<uint32_t> peerPicture() {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const int dx = x - 16, dy = y - 16;
            const int d2 = dx * dx + dy * dy;
            const uint32_t blue = d2 > 100 && d2 < 196 ? 255 : 64;
            pixels.push_back(uint32_t(x * 8) << 24 | uint32_t(y * 8) << 16 | blue << 8 | 0xFF);
        }
    return pixels;
}

// Every script world runs it first.
const char* const kEmptyInit = "-- nothing to prepare\n";

const char* const kEmptyMain = R"(
-- Ends the process after its second frame: by then the first is presented.
return function()
    local frames = 0
    oxy.getAppEvents():addOnUpdate(function()
        frames = frames + 1
        if frames == 2 then
            oxy.Run("_exit")()
        end
    end)
end
)";

const char* const kSpritesMain = R"(
return function()
    require("/demo/sprites").start()
end
)";

const char* const kSpritesScene = R"(
-- The sprites once the bundle's first block, with the picture, has arrived.
local M = {}

function M.start()
    local image = oxy.ResAnim("ball.tga")
    oxy.loader.start()
    local count = tonumber((oxy.getParameter("sprites"))) or 10000
    local moved = tonumber((oxy.getParameter("sprites_moved"))) == 1
    local sprites, t = nil, 0
    oxy.getAppEvents():addOnUpdate(function()
        if not sprites then
            local progress = oxy.loader.getProgress()
            if not (progress and progress.loaderReady) then
                return
            end
            sprites = {}
            local root = oxy.getStage()
            local frame = image:getFrame(1)
            for i = 1, count do
                local s = oxy.Sprite(frame)
                s:setAnchor(0.5, 0.5)
                s:setRotation(i * 0.01)
                s:setPosition((i * 37) % 800, (i * 53) % 600)
                s:setParent(root)
                sprites[i] = s
            end
            oxy.log("sprites: ", count, moved and " moved" or " static")
        elseif moved then
            t = t + 1
            for i = 1, count do
                sprites[i]:setPosition((i * 37 + t) % 800, (i * 53 + t) % 600)
            end
        end
    end)
end

return M
)";

// The script's lines go to standard output through print, as the stand-alone
// peer's do. The frames before the work let the terminal settle as it runs:
// the stage shown, the loader and the sound started. The script runs as a
// coroutine resumed once a frame, so that the rounds of its "framed" regime
// lie a real frame apart.
const char* const kJsonMain = R"(
return function()
    local frames, work = 0, nil
    oxy.getAppEvents():addOnUpdate(function()
        frames = frames + 1
        if frames == 30 then
            local function parameter(name)
                local value = oxy.getParameter(name)
                return value ~= nil and tostring(value) or nil
            end
            rawset(_G, "arg", {"oxy", parameter("json_document"), parameter("json_rounds"), parameter("json_work"),
                               parameter("json_regime"), terminal = true})
            work = coroutine.create(require("/demo/json_document"))
        end
        if work then
            local ok, failure = coroutine.resume(work)
            if not ok then
                print("json_document: " .. tostring(failure))
            end
            if coroutine.status(work) == "dead" then
                io.stdout:flush()
                work = nil
                oxy.Run("_exit")()
            end
        end
    end)
end
)";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string config(int width, int height) {
    return "main1 = \"" + std::string(kBundleName) + "\"\nscreenW = " + std::to_string(width) +
           "\nscreenH = " + std::to_string(height) + "\nbuild = build or \"\"\n";
}

void publish(const fs::path& folder, bundle_writer::BundleFile bundle, const std::string& configuration) {
    fs::create_directories(folder);
    bundle.mainScript = "demo/main";
    bundle.writeFiles(folder.string(), kBundleName, kBundleKey);
    std::ofstream(folder / "config.html") << configuration;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> [JSON comparison script]\n", argv[0]);
        return 2;
    }
    try {
        const fs::path out = argv[1];
        bundle_writer::BundleFile empty;
        empty.scripts.emplace_back("/system/init.lua", kEmptyInit);
        empty.scripts.emplace_back("/system/main.lua", kEmptyMain);
        publish(out / "empty", empty, config(800, 480));

        bundle_writer::BundleFile sprites;
        sprites.scripts.emplace_back("/system/init.lua", kEmptyInit);
        sprites.scripts.emplace_back("/system/main.lua", kSpritesMain);
        sprites.scripts.emplace_back("/demo/sprites.lua", kSpritesScene);
        bundle_writer::BundleItem picture;
        picture.name = "demo/ball.tga?1010?1?0?";
        picture.nameHash = nameHash(picture.name);
        picture.content = bundle_writer::tgaImage(32, 32, peerPicture());
        picture.block = 0;
        picture.kind = bundle::kResKindImage;
        picture.deflate = true;
        picture.width = picture.height = 32;
        sprites.items.push_back(picture);
        publish(out / "sprites", sprites, config(800, 600));

        if (argc == 3) {
            bundle_writer::BundleFile json;
            json.scripts.emplace_back("/system/init.lua", kEmptyInit);
            json.scripts.emplace_back("/system/main.lua", kJsonMain);
            json.scripts.emplace_back("/demo/json_document.lua", readFile(argv[2]));
            publish(out / "json", json, config(800, 480));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_peer_games: %s\n", e.what());
        return 1;
    }
    return 0;
}
