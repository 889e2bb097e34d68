// The class-name registry behind the actor factory, the base factory, and
// the whole-tree helpers of reading, writing and linking.
#include "engine/scene/actor_creator.h"

#include <algorithm>
#include <map>

#include "engine/core/log.h"
#include "engine/res/animation_frame.h"
#include "engine/res/res_anim.h"
#include "engine/res/res_font.h"
#include "engine/res/resource.h"

namespace engine {

namespace {

// Maps class names to maker functions and uses the map to build and link whole actor trees. The
// map is a function-local static, filled from the standard class list on first use, so
// registration works even during static initialisation; "Actor" is handled apart by name checks.
// deserializeActor makes only the top actor, whose deserialize then asks the same factory for each
// child element. deserializeLinks is a separate pass to run on the finished tree, since an actor
// may refer to one that is read after it.
std::map<std::string, ActorMaker>& registry() {
    static std::map<std::string, ActorMaker> makers = [] {
        std::map<std::string, ActorMaker> standard;
        for (const ActorClassEntry& entry : standardActorClasses())
            standard[entry.className] = entry.maker;
        return standard;
    }();
    return makers;
}

spActor makePlainActor() { return spActor(new Actor()); }

}  // namespace

// Empty names, null makers and "Actor" are ignored without a message, so create never calls a null
// maker registered here and plain actors cannot be replaced.
void registerActorClass(const std::string& className, ActorMaker maker) {
    if (className.empty() || !maker || className == "Actor")
        return;
    registry()[className] = maker;
}

void unregisterActorClass(const std::string& className) { registry().erase(className); }

bool isActorClassRegistered(const std::string& className) {
    return className == "Actor" || registry().count(className) != 0;
}

std::vector<std::string> registeredActorClasses() {
    std::vector<std::string> names{"Actor"};
    for (const auto& entry : registry())
        names.push_back(entry.first);
    // The map is already in byte order, but "Actor" was put in front and has to move behind a name
    // such as "Aaa".
    std::sort(names.begin(), names.end());
    return names;
}

spActor creator::create(const char* className) {
    if (!className)
        return nullptr;
    const std::string name = className;
    if (name == "Actor")
        return makePlainActor();
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second();
}

Resource* creator::getResource(const char* id) { return nullptr; }

// Goes through the virtual getResource, so a derived creator that overrides only that one also
// changes getResAnim, getFrame and getResFont. A null or a resource of another type gives null.
ResAnim* creator::getResAnim(const char* id) { return dynamic_cast<ResAnim*>(getResource(id)); }

AnimationFrame creator::getFrame(const char* id, int column, int row) {
    if (ResAnim* anim = getResAnim(id))
        return anim->getFrame(column, row);
    return AnimationFrame();
}

ResFont* creator::getResFont(const char* id) { return dynamic_cast<ResFont*>(getResource(id)); }

spActor deserializeActor(pugi::xml_node node, creator* factory) {
    // Stands in for a null factory: Actor::deserialize reads no children without one. It lives on
    // this stack frame, so an actor must not keep the pointer after its deserialize returns.
    creator plain;
    if (!factory)
        factory = &plain;
    spActor actor = factory->create(node.name());
    if (!actor) {
        log::warning("can't create actor of class '%s'", node.name());
        return nullptr;
    }
    DeserializeData data;
    data.node = node;
    data.factory = factory;
    actor->deserialize(&data);
    return actor;
}

pugi::xml_node serializeActor(Actor* actor, pugi::xml_node parent, bool withChildren) {
    if (!actor || !parent)
        return pugi::xml_node();
    SerializeData data;
    // The "-" is a placeholder; the actor's serialize sets the real element name.
    data.node = parent.append_child("-");
    data.withChildren = withChildren;
    actor->serialize(&data);
    return data.node;
}

namespace {

// Pairs by position, not by name: the nth child element goes with the nth child actor. Text and
// comment nodes are skipped, so a comment followed by elements A and B gives A to the first child
// and B to the second. The walk stops when either list ends.
void linkPair(pugi::xml_node node, Actor* actor, const spActor& root) {
    DeserializeLinkData data;
    data.node = node;
    data.root = root;
    actor->deserializeLink(&data);
    pugi::xml_node childNode = node.first_child();
    while (childNode && childNode.type() != pugi::node_element)
        childNode = childNode.next_sibling();
    for (Actor* child = actor->getFirstChild(); child && childNode; child = child->getNextSibling()) {
        linkPair(childNode, child, root);
        do
            childNode = childNode.next_sibling();
        while (childNode && childNode.type() != pugi::node_element);
    }
}

}  // namespace

void deserializeLinks(pugi::xml_node node, Actor* root) {
    if (!root || !node)
        return;
    spActor keep(root);
    linkPair(node, root, keep);
}

}  // namespace engine
