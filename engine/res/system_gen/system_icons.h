#pragma once
// The pictures of the system atlas, drawn from simple shapes. Each entry is
// one image of the atlas element: its resource file name, its frame grid
// and the frames themselves (row-major).
#include <string>
#include <vector>

#include "canvas.h"

namespace sysgen {

struct SystemImage {
    std::string file;          // "tree.png", ...: the file attribute in res.xml
    std::string extraAttributes;  // further attributes of its image element
    int columns = 1;
    int rows = 1;
    int frameWidth = 0;
    int frameHeight = 0;
    bool hitTest = false;      // whether the meta description carries a mask
    std::vector<Canvas> frames;
};

// In the order res.xml lists them.
std::vector<SystemImage> drawSystemImages();

}  // namespace sysgen
