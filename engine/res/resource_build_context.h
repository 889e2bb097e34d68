#pragma once
// What the description reader hands to the creator of one element: the
// collection, a cursor carrying the inherited state (path, load flag, scale
// factor, hit-test flag) and the matching element of the prebuilt meta
// description, the description path, the prebuilt folder and the options.
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "engine/core/object.h"

namespace engine {

class Resource;
class Resources;

struct ResourcesLoadOptions {
    // Initial inherited load flag; also the collection's own load counter
    // after loadFromXml (1 when true, 0 when false).
    bool loadAll = true;
    // Copied into every resource created from the description.
    bool useLoadCounter = false;
    // Animations of atlases are also entered under their short names.
    bool addShortNames = false;
    // Folder under which the prebuilt data of a description is looked up.
    std::string prebuiltDir;
};

// Walks the children of one element, carrying the inherited state.
class ResourceXmlCursor {
public:
    ResourceXmlCursor() = default;
    ResourceXmlCursor(const std::string& xmlFolder, pugi::xml_node element, pugi::xml_node meta);

    // The cursor of the next child that is not a "set" element ("set"
    // elements change this cursor's state on the way); its element is
    // empty when the children are exhausted. Every child, "set" included,
    // takes one meta child.
    ResourceXmlCursor next();
    // Like next, passing over children that are not "image" elements.
    ResourceXmlCursor nextImage();
    // Advances only the meta child and returns it (empty when exhausted).
    pugi::xml_node nextMeta();
    // Applies "path", "load", "scale_factor" and "hit_test" of the element.
    void applyAttributes(pugi::xml_node element);
    // "./x" or ".\x" becomes the XML folder followed by x; other values stay.
    std::string joinXmlFolder(const std::string& value) const;
    // The attribute's value: relative to the XML folder when written with
    // "./", else relative to the current path.
    std::string resolvePath(const char* attributeName) const;

    pugi::xml_node getElement() const { return _element; }
    pugi::xml_node getMeta() const { return _meta; }
    const std::string& getXmlFolder() const { return _xmlFolder; }
    const std::string& getPath() const { return _path; }
    float getScaleFactor() const { return _scaleFactor; }
    bool getLoad() const { return _load; }
    bool getHitTest() const { return _hitTest; }

    void setPath(const std::string& path) { _path = path; }
    void setScaleFactor(float factor) { _scaleFactor = factor; }
    void setLoad(bool load) { _load = load; }
    void setHitTest(bool hitTest) { _hitTest = hitTest; }

private:
    static pugi::xml_node advance(pugi::xml_node parent, pugi::xml_node current, bool& first);

    std::string _xmlFolder;  // folder of the description, with its separator
    std::string _path;       // empty or ending with "/"
    pugi::xml_node _element;
    pugi::xml_node _child;
    pugi::xml_node _meta;
    pugi::xml_node _metaChild;
    bool _firstChild = true;
    bool _firstMeta = true;
    float _scaleFactor = 1.0f;
    bool _load = true;
    bool _hitTest = true;
};

struct ResourceBuildContext {
    Resources* resources = nullptr;
    ResourceXmlCursor cursor;
    std::string xmlPath;          // the description path as given to loadFromXml
    std::string prebuiltFolder;   // prebuilt folder + element name + "/"
    ResourcesLoadOptions options;
};

// Makes, names and possibly adds the resource of one element. A creator
// that cannot make anything returns null and the element is skipped.
using ResourceCreator = intrusive_ptr<Resource> (*)(ResourceBuildContext& context);

}  // namespace engine
