#pragma once
// A collection of resources: reads resource description files, creates one
// resource per element through the process-wide registry of element types,
// keeps them in creation order and by lower-cased name, and answers lookups.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/log.h"
#include "engine/res/resource.h"
#include "engine/res/resource_build_context.h"

namespace engine {

class ResAnim;
class ResFont;

class Resources : public Resource {
public:
    using ResourcesList = std::vector<spResource>;
    using ResourcesMap = std::unordered_map<std::string, spResource>;

    Resources();
    ~Resources() override;

    // Reads the description and creates its resources; may run more than
    // once on one collection (lists and map accumulate). False when the
    // description could not be read or parsed as XML (reported).
    bool loadFromXml(const std::string& xmlPath, const ResourcesLoadOptions& options = ResourcesLoadOptions());

    // Enters the resource in the name map under its lower-cased name (and,
    // with shortName, under the part after its last "/" or "\"). Null is ignored.
    void add(Resource* resource, bool shortName = false);

    // Lookup by name, lower-cased first; a miss is reported under the policy.
    Resource* get(const std::string& name, ErrorPolicy policy = ReportError) const;
    // Typed lookups: another kind under that name gives null without a message.
    ResAnim* getResAnim(const std::string& name, ErrorPolicy policy = ReportError) const;
    template <class Font = ResFont>
    Font* getResFont(const std::string& name, ErrorPolicy policy = ReportError) const {
        return dynamic_cast<Font*>(get(name, policy));
    }
    template <class T>
    T* getT(const std::string& name, ErrorPolicy policy = ReportError) const {
        return dynamic_cast<T*>(get(name, policy));
    }

    // Writes "resources:" and then the name of every map entry to the log.
    void logNames() const;
    // Appends every resource of the name map.
    void collect(std::vector<spResource>& out) const;

    const ResourcesList& getResourceList() const { return _resources; }
    const ResourcesMap& getNameMap() const { return _names; }
    const std::string& getXmlPath() const { return _xmlPath; }

    // Loads / unloads every resource created from descriptions, in order.
    void onLoad(LoadResourcesContext* context) override;
    void onUnload() override;

    // The registry of element types. A name already registered keeps its
    // first creator; a name longer than 15 characters is refused (logged).
    static void addResourceType(ResourceCreator creator, const char* typeName);
    static void removeResourceType(const char* typeName);
    static bool hasResourceType(const char* typeName);

    // Registers / removes the types this library provides ("atlas",
    // "buffer", "starling"); the font and sound kinds register their own.
    static void registerStandardTypes();
    static void unregisterStandardTypes();

private:
    ResourcesList _resources;
    ResourcesMap _names;
    std::string _xmlPath;
    // Resources hold handles into these, so they live as long as the collection.
    std::vector<std::unique_ptr<pugi::xml_document>> _documents;
};

using spResources = intrusive_ptr<Resources>;

}  // namespace engine
