#pragma once
// The resource that text rendering asks for a Font: bitmap fonts and the
// program's own font kinds derive from it.
#include <string>
#include <utility>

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

    // The name a game knows the font by (its path in the bundle), for what
    // the log says about it; the resource's own name until one is given.
    void setShownName(std::string name) { _shownName = std::move(name); }
    const std::string& shownName() const { return _shownName.empty() ? getName() : _shownName; }

protected:
    int _size = 0;

private:
    std::string _shownName;
};

using spResFont = intrusive_ptr<ResFont>;

}  // namespace engine
