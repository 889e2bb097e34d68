/*
 * Recognises TrueType fonts by their extension and accepts only the one the service screen reads,
 * first by its path and then by the screen's own test of its bytes.
 */
#include "tools/game_bundle/game_service_font.h"

#include <filesystem>
#include <stdexcept>

#include "engine/imgui/imgui_service_font.h"
#include "tools/game_bundle/game_folder.h"

namespace game_bundle {

bool isTrueTypeFont(const std::string& path) { return extensionOf(path) == ".ttf"; }

void checkServiceFont(const GameFolder& folder, const std::string& path) {
    const std::string name = engine::imgui::kServiceFontFile;
    // Compares the whole path, so the right file name inside a subfolder is refused too.
    if (path != name)
        throw std::runtime_error("a TrueType font goes into a publication only as the service screen's font, "
                                 "named \"" + name + "\" at the folder's top (the screen reads no other)");
    if (!engine::imgui::isServiceFont(folder.read(path)))
        throw std::runtime_error("not a font the service screen can use: its font builder (FreeType) takes no "
                                 "font from it");
}

}  // namespace game_bundle
