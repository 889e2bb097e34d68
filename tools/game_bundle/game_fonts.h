#pragma once
// The fonts of a game folder. A bitmap font is a BMFont description (".fnt",
// text or XML) whose pages are pictures of the folder named from the
// description's folder; the bundle holds its compiled form, which the
// terminal draws as a distance field (grey 128 the edge): each page goes in
// as one grey distance, whichever channels the file carries it in, and a
// description the terminal would read only in part (cut short, or with
// fewer pages or characters than it announces) is refused. A text font
// (".vek") is a file of the program's own compiled text-font format whose
// page names, too, are pictures named from the font's folder. Each page goes
// in under the fixed page options the fonts look their pages up with.
#include <string>

namespace game_bundle {

class GameFolder;

void addBitmapFont(GameFolder& folder, const std::string& path);
void addTextFont(GameFolder& folder, const std::string& path);

}  // namespace game_bundle
