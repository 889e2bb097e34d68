#pragma once
// The pictures of a game folder as the terminal reads them: PNG or TGA
// files that its image decoder takes, each published under the default
// image options with its hit-test mask beside it (under the name followed
// by ".mask", so that oxy.ResAnim(name, true) finds it).
#include <string>

namespace game_bundle {

class GameFolder;

struct Picture {
    std::string bytes;  // the file as it is
    int width = 0;
    int height = 0;
};

// Decodes the file as the terminal will; std::runtime_error saying why it
// cannot be shown (not PNG or TGA, or damaged).
Picture readPicture(const std::string& path, const std::string& bytes);

// The picture and its mask as items of the bundle.
void addPicture(GameFolder& folder, const std::string& path);

}  // namespace game_bundle
