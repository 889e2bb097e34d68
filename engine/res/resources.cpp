/*
 * Reads a description file, has the registered creator of each element make a resource, and keeps
 * the results in two places. The list holds what descriptions created, in order, and drives
 * loading and unloading; the name map answers lookups and is filled through add. The parsed
 * documents are kept beside them because resources hold nodes that point into them.
 */
#include "engine/res/resources.h"

#include "engine/core/path.h"
#include "engine/core/text.h"
#include "engine/fs/file.h"
#include "engine/res/res_anim.h"
#include "engine/res/resource_type_registry.h"

namespace engine {

Resources::Resources() = default;

Resources::~Resources() {
    // The map first, then the list, then the documents: resources hold
    // handles into the documents until they are gone.
    _names.clear();
    _resources.clear();
    _documents.clear();
}

// Changes the resource's own name to lower case as well as entering it. A name already in the map
// now leads to the new resource, while the list is left alone, so a resource that was merely added
// here is not loaded or unloaded with the collection.
void Resources::add(Resource* resource, bool shortName) {
    if (!resource)
        return;
    const std::string name = lower(resource->getName());
    resource->setName(name);
    _names[name] = resource;
    if (shortName) {
        // "ui/Button" is entered as "ui/button" and also as "button". Two resources with the same
        // last part compete for the short name, and the later one gets it.
        const std::string shortened = path::extractFileName(name);
        if (shortened != name)
            _names[shortened] = resource;
    }
}

Resource* Resources::get(const std::string& name, ErrorPolicy policy) const {
    const std::string key = lower(name);
    auto it = _names.find(key);
    if (it != _names.end())
        return it->second.get();
    handleErrorPolicy(policy, "can't find resource: '%s' in '%s'", key.c_str(), _xmlPath.c_str());
    return nullptr;
}

ResAnim* Resources::getResAnim(const std::string& name, ErrorPolicy policy) const {
    return dynamic_cast<ResAnim*>(get(name, policy));
}

void Resources::logNames() const {
    log::messageLine("resources:");
    for (const auto& entry : _names)
        log::messageLine(entry.second->getName());
}

void Resources::collect(std::vector<spResource>& out) const {
    // A resource entered under a full and a short name is appended twice.
    for (const auto& entry : _names)
        out.push_back(entry.second);
}

void Resources::onLoad(LoadResourcesContext* context) {
    for (const spResource& resource : _resources)
        resource->load(context);
}

void Resources::onUnload() {
    for (const spResource& resource : _resources)
        resource->unload();
}

bool Resources::loadFromXml(const std::string& xmlPath, const ResourcesLoadOptions& options) {
    _xmlPath = xmlPath;
    // A counter of 1 marks the collection as loaded, since its resources are loaded one by one
    // below. A later unload then reaches onUnload, and a load does not run onLoad a second time.
    // Another call of this method sets the counter anew.
    setLoadCounter(options.loadAll ? 1 : 0);

    file::ByteBuffer content;
    file::readFile(xmlPath, content, ReportError);

    const std::string folder = path::extractFolder(xmlPath);
    const std::string fileName = path::extractFileName(xmlPath);
    setName(fileName);

    // Only the description's file name takes part, not its folder.
    std::string prebuiltFolder = options.prebuiltDir + "/" + fileName + ".ox/";
    // With an empty prebuiltDir the text would begin with the separator and name a folder at the
    // file system's root: "/ui.xml.ox/" becomes "ui.xml.ox/".
    if (!prebuiltFolder.empty() && prebuiltFolder[0] == '/')
        prebuiltFolder.erase(0, 1);

    // The meta description lives only for this call; creators read what
    // they need from it while they run.
    pugi::xml_document metaDocument;
    const std::string metaPath = prebuiltFolder + "meta.xml";
    if (file::exists(metaPath)) {
        file::ByteBuffer metaContent;
        if (file::readFile(metaPath, metaContent, Silent) && !metaContent.empty()) {
            // A faulty meta description is warned about but does not stop the load or change the
            // result.
            const pugi::xml_parse_result parsed = metaDocument.load_buffer(metaContent.data(), metaContent.size());
            if (!parsed)
                log::warning("meta description %s: %s at offset %d", metaPath.c_str(), parsed.description(),
                             int(parsed.offset));
        }
    }

    // By now the collection already carries the new path, name and load counter, though no
    // resource has been created.
    if (content.empty())
        return false;

    // Each document has its own heap allocation, so its nodes stay valid when the vector of
    // documents grows in a later call.
    auto document = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result parsed = document->load_buffer(content.data(), content.size());
    // What the parser built before the fault is still walked, so that a
    // truncated description loads what it can; the fault is told.
    if (!parsed)
        log::warning("resource description %s: %s at offset %d", xmlPath.c_str(), parsed.description(),
                     int(parsed.offset));
    pugi::xml_node root = document->first_child();
    while (root && root.type() != pugi::node_element)
        root = root.next_sibling();
    pugi::xml_node metaRoot = metaDocument.first_child();
    while (metaRoot && metaRoot.type() != pugi::node_element)
        metaRoot = metaRoot.next_sibling();
    _documents.push_back(std::move(document));

    // An empty root or meta root is allowed: the walk then yields empty nodes, and without a root
    // the loop below ends at its first step.
    ResourceXmlCursor rootCursor(folder, root, metaRoot);
    rootCursor.setLoad(options.loadAll);
    rootCursor.setHitTest(true);
    rootCursor.setScaleFactor(1.0f);

    for (;;) {
        ResourceXmlCursor child = rootCursor.next();
        const pugi::xml_node element = child.getElement();
        if (!element)
            break;
        ResourceCreator creator = resource_types::find(element.name());
        if (!creator) {
            log::errorFormatted("unknown resource. type: '%s' id: '%s'", element.name(),
                                makeResourceName(element, std::string(), std::string()).c_str());
            // Skipping does not disturb the meta pairing, as next has already advanced both sides.
            continue;
        }
        ResourceBuildContext context;
        context.resources = this;
        // The creator works on a copy, so whatever it changes in the cursor stays out of
        // rootCursor and the following elements.
        context.cursor = child;
        context.xmlPath = xmlPath;
        context.prebuiltFolder = prebuiltFolder + element.name() + "/";
        context.options = options;
        spResource resource = creator(context);
        if (!resource)
            continue;
        resource->setUseLoadCounter(options.useLoadCounter);
        // Read from the context's cursor and not from child, because the creator may have applied
        // the element's own "load" attribute to it.
        if (context.cursor.getLoad())
            resource->load(nullptr);
        resource->setParent(this);
        _resources.push_back(resource);
    }
    // False after a parse fault even though the resources built from the readable part are kept.
    return static_cast<bool>(parsed);
}

void Resources::addResourceType(ResourceCreator creator, const char* typeName) {
    resource_types::add(creator, typeName);
}

void Resources::removeResourceType(const char* typeName) { resource_types::remove(typeName); }

bool Resources::hasResourceType(const char* typeName) { return resource_types::find(typeName) != nullptr; }

}  // namespace engine
