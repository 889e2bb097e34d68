#pragma once
// Sounds and binary files of a game folder. A sound is an Ogg Vorbis file
// that the terminal's decoder takes whole; a binary file goes in as it is.
#include <string>

namespace game_bundle {

class GameFolder;

void addSound(GameFolder& folder, const std::string& path);
void addBinary(GameFolder& folder, const std::string& path);

}  // namespace game_bundle
