/*
 * Runs the loading hooks of a resource on its first load and last unload, and derives resource
 * names from an element's id or file.
 */
#include "engine/res/resource.h"

#include "engine/core/path.h"
#include "engine/core/text.h"
#include "engine/res/load_context.h"

namespace engine {

Resource::Resource() : Object(true) {}

Resource::~Resource() = default;

void Resource::load(LoadResourcesContext* context) {
    if (!context)
        context = LoadResourcesContext::current();
    if (_loadCounter == 0)
        onLoad(context);
    // With _useLoadCounter set, two loads need two unloads; otherwise repeated loads leave the
    // counter at 1 and one unload is enough.
    _loadCounter = _useLoadCounter ? _loadCounter + 1 : 1;
}

void Resource::unload() {
    if (_loadCounter == 1)
        onUnload();
    _loadCounter = _useLoadCounter ? _loadCounter - 1 : 0;
}

pugi::xml_attribute Resource::getAttribute(const char* name) const {
    if (!_element)
        return pugi::xml_attribute();
    return _element.attribute(name);
}

void Resource::initFromElement(const std::string& file, pugi::xml_node element) {
    setName(makeResourceName(element, file, std::string()));
    _element = element;
}

std::string fileStemLower(const std::string& file) {
    return lower(path::withoutExtension(path::extractFileName(file)));
}

// The id wins over the file: "Hero" gives "hero", and without an id "gfx/Hero.png" gives "hero" as
// well.
std::string makeResourceName(pugi::xml_node element, const std::string& file, const std::string& fallback) {
    const char* id = element.attribute("id").as_string();
    if (*id)
        return lower(id);
    if (!file.empty())
        return fileStemLower(file);
    return lower(fallback);
}

}  // namespace engine
