#pragma once
// Every loadable asset (animations, atlases, fonts, sounds, raw buffers) is a
// Resource: a counted object with a name, the XML element that described it,
// and a counted load/unload protocol whose work the resource kind does.
#include <string>

#include <pugixml.hpp>

#include "engine/core/object.h"

namespace engine {

class LoadResourcesContext;

class Resource : public Object {
public:
    Resource();
    ~Resource() override;

    // Counted load: onLoad runs when the counter is 0. With a null context
    // the calling thread's context is used (LoadResourcesContext::current).
    void load(LoadResourcesContext* context = nullptr);
    // Counted unload: onUnload runs when the counter is exactly 1.
    void unload();

    // The work of a load and an unload, done by the resource kind.
    virtual void onLoad(LoadResourcesContext* context) = 0;
    virtual void onUnload() = 0;

    // The attribute of the describing element; empty without element or attribute.
    pugi::xml_attribute getAttribute(const char* name) const;
    // Names the resource after the element (its "id", else the file's stem)
    // and keeps the element.
    void initFromElement(const std::string& file, pugi::xml_node element);

    // The collection (or atlas) that created the resource; not counted.
    Resource* getParent() const { return _parent; }
    void setParent(Resource* parent) { _parent = parent; }

    int getLoadCounter() const { return _loadCounter; }
    void setLoadCounter(int counter) { _loadCounter = counter; }
    bool getUseLoadCounter() const { return _useLoadCounter; }
    void setUseLoadCounter(bool use) { _useLoadCounter = use; }

    // Valid as long as the collection that parsed the document lives.
    pugi::xml_node getElement() const { return _element; }
    void setElement(pugi::xml_node element) { _element = element; }

private:
    Resource* _parent = nullptr;
    int _loadCounter = 0;
    bool _useLoadCounter = false;
    pugi::xml_node _element;
};

using spResource = intrusive_ptr<Resource>;

// The name of a described resource: the element's "id" lower-cased, else the
// file's name without folder and extension lower-cased, else the fallback
// lower-cased.
std::string makeResourceName(pugi::xml_node element, const std::string& file, const std::string& fallback);
// The part of a path after its last "/" or "\", without its extension, lower-cased.
std::string fileStemLower(const std::string& file);

}  // namespace engine
