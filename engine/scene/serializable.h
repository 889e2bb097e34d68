#pragma once
// Writing an actor tree to XML and rebuilding it. Every actor class writes its
// base's attributes first and then renames the element to its own class name,
// so the element carries the most derived class name; reading reads the
// base's attributes first. Child actors are made by a class-name factory.
#include <pugixml.hpp>

#include "engine/core/object.h"

namespace engine {

class Actor;
class creator;

struct SerializeData {
    pugi::xml_node node;
    // Write the children too, each into a new child element.
    bool withChildren = true;
};

struct DeserializeData {
    pugi::xml_node node;
    // Makes the child actors by element name; null reads no children.
    creator* factory = nullptr;
};

struct DeserializeLinkData {
    pugi::xml_node node;
    // The actor at the top of the tree being linked; actors find others by
    // name below it.
    intrusive_ptr<Actor> root;
};

class Serializable {
public:
    virtual ~Serializable() = default;
    virtual void serialize(SerializeData* data) = 0;
    virtual void deserialize(const DeserializeData* data) = 0;
    // Resolves references to other actors of the tree once it is complete.
    virtual void deserializeLink(const DeserializeLinkData* data) {}
};

}  // namespace engine
