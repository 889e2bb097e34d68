#pragma once
// The service screen's font: the file "tahoma.ttf" of the working
// directory, set at 20 pixels with the Cyrillic ranges and rasterised by
// the FreeType builder. The actor adds it to its context's atlas; the
// publishing tool builds it the same way before it publishes the file, so
// that a file the screen would not take is refused there.
#include <string>

struct ImFontAtlas;

namespace engine::imgui {

inline constexpr const char* kServiceFontFile = "tahoma.ttf";
inline constexpr float kServiceFontPixels = 20.0f;

// Adds the font of these bytes to the atlas (whose builder is set to
// FreeType here) and builds the atlas; false, the atlas cleared, when the
// bytes are no font the builder takes.
bool addServiceFont(ImFontAtlas& atlas, const std::string& bytes);

// Whether the bytes are a font the service screen takes, built as the
// actor builds it in an atlas of its own.
bool isServiceFont(const std::string& bytes);

}  // namespace engine::imgui
