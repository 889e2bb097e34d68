#pragma once
// The resource that text rendering asks for a Font: bitmap fonts and the
// program's own font kinds derive from it.
#include "engine/res/resource.h"

namespace engine {

class Font;

class ResFont : public Resource {
public:
    // The font for a name and a pixel size; null when the resource has none.
    virtual const Font* getFont(const char* name = nullptr, int size = 0) const = 0;
    // Whether the font is a distance field; writes its pixel size to `size`.
    virtual bool isDistanceField(int& size) const {
        size = 0;
        return false;
    }

    // The font's pixel size; 0 until a derived class sets it.
    int getSize() const { return _size; }

protected:
    int _size = 0;
};

using spResFont = intrusive_ptr<ResFont>;

}  // namespace engine
