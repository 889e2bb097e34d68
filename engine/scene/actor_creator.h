#pragma once
// The class-name factory that rebuilds actor trees from XML. Actor classes
// register a maker under the name their serialisation writes as the element
// name ("Actor", "Sprite", ...); `creator::create` makes an actor of a
// registered name, compared exactly. Derived creators resolve the resources
// (animations, fonts) that the drawing classes ask for while they read.
//
// The scene's own drawing classes are known from the start (listed in
// standard_actor_classes.cpp); other classes are registered explicitly with
// registerActorClass.
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/actor.h"
#include "engine/scene/serialize_text.h"

namespace engine {

class AnimationFrame;
class ResAnim;
class ResFont;
class Resource;

using ActorMaker = spActor (*)();

// Registers (or replaces) the maker of a class name. "Actor" is always known.
void registerActorClass(const std::string& className, ActorMaker maker);
// Forgets a class name (tests, unloading extensions); "Actor" stays.
void unregisterActorClass(const std::string& className);
bool isActorClassRegistered(const std::string& className);
// The registered names in byte order.
std::vector<std::string> registeredActorClasses();

// Makes an actor of type T by its default constructor.
template <class T>
spActor makeActorOf() {
    return spActor(new T());
}

// The scene's drawing classes and their makers, in the order they are
// listed (parents before the classes derived from them).
struct ActorClassEntry {
    const char* className;
    ActorMaker maker;
};
const std::vector<ActorClassEntry>& standardActorClasses();

class creator {
public:
    creator() = default;
    virtual ~creator() = default;

    // A new actor of the named class, or null for a name not registered.
    virtual spActor create(const char* className);
    // Resources by id; the base creator knows none.
    virtual Resource* getResource(const char* id);
    // getResource's result when it is an animation, else null.
    virtual ResAnim* getResAnim(const char* id);
    // The animation's frame at (column, row), else an empty frame.
    virtual AnimationFrame getFrame(const char* id, int column, int row);
    // getResource's result when it is a font, else null.
    virtual ResFont* getResFont(const char* id);
};

// Reads a tree: an actor of the element's class name made by the factory
// (null when the name is unknown: reported with a warning), then its
// deserialize with the element. Children are read by deserialize itself.
spActor deserializeActor(pugi::xml_node node, creator* factory);
// Writes an actor (with its children unless told otherwise) as a child
// element of `parent` and returns that element.
pugi::xml_node serializeActor(Actor* actor, pugi::xml_node parent, bool withChildren = true);
// Walks the element tree and the actor tree together and calls each actor's
// deserializeLink, so that actors find others of the tree by name.
void deserializeLinks(pugi::xml_node node, Actor* root);

}  // namespace engine
