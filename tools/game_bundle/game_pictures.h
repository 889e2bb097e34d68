#pragma once
// The pictures of a game folder as the terminal reads them: PNG or TGA
// files that its image decoder takes, each published under the default
// image options with its hit-test mask beside it (under the name followed
// by ".mask", so that oxy.ResAnim(name, true) finds it). A picture wider
// than a mask row holds goes in without its mask, and the tool says so.
#include <string>

namespace game_bundle {

class GameFolder;

struct Picture {
    std::string bytes;  // the file as it is
    int width = 0;
    int height = 0;
};

// Decodes the file as the terminal will; std::runtime_error saying why it
// cannot be shown (not PNG or TGA, a TGA of a form the terminal does not
// read, or damaged).
Picture readPicture(const std::string& path, const std::string& bytes);

// The page of a bitmap font as the terminal draws it, whatever the order in
// which the font and its page arrive: one grey distance, in red, green and
// blue under an opaque alpha, as a 32-bit TGA (premultiplying changes
// nothing then). The distance is taken from alpha when the colour is white
// wherever alpha is not 0 (a distance in alpha over white), else from the
// colour when red, green and blue agree everywhere (a grey page, or one
// with the distance in all four channels); std::runtime_error for a page
// whose colour channels differ (a multi-channel distance field), saying
// how to make one the terminal takes.
Picture distanceFieldPage(const std::string& path, const std::string& bytes);

// The picture and its mask as items of the bundle.
void addPicture(GameFolder& folder, const std::string& path);

}  // namespace game_bundle
