// The actor's part of the XML form of a tree, and its text dump for the
// developer tools.
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/scene/actor.h"
#include "engine/scene/actor_creator.h"
#include "engine/scene/serialize_text.h"

namespace engine {

namespace {

// Writes an actor's state as XML attributes, reads it back, and prints a readable dump. Both
// outputs leave out most values that equal the defaults, so reading relies on a freshly made actor
// already having them. Writing and reading recurse through the children by calling their virtual
// serialize and deserialize, with a copy of the data block pointing at the child's element. The
// element name carries the class, which the reader hands to the factory. A per-thread depth
// counter bounds the reading recursion.
constexpr float kPi = 3.1415927f;

// Element nesting deeper than this is not read: each level is a recursion,
// and a hostile document could otherwise exhaust the stack. The tree read
// (the first element and this many levels below it) is as deep as a tree of
// actors may be.
constexpr int kMaxReadDepth = Actor::kMaxTreeLevels - 1;
// Counts the deserialize calls on this thread that are now reading children. A read started from
// inside another one adds to the same count, as both use the same stack.
thread_local int gReadDepth = 0;

bool differs(const Vector2& v, float x, float y) { return !(v.x == x && v.y == y); }

// %g keeps six significant digits, so 1234.567 is written as 1234.57.
void writePair(pugi::xml_node node, const char* name, const Vector2& v) {
    char buffer[255];
    printfToBuffer(buffer, "%g,%g", v.x, v.y);
    node.append_attribute(name).set_value(buffer);
}

// Parts that do not parse stay 0: "10,20" gives (10, 20), while "10" and "10 ,20" both give (10,
// 0), because the format allows no space before the comma.
Vector2 readPair(const pugi::xml_attribute& attribute) {
    float x = 0;
    float y = 0;
    std::sscanf(attribute.as_string(), "%f,%f", &x, &y);
    return Vector2(x, y);
}

// typeid on a reference to a polymorphic object yields the most derived class. A leading '*' is an
// ABI marker that the demangler does not accept. __cxa_demangle returns malloc'ed memory, hence
// std::free as the deleter; if it fails, the raw name is used.
std::string typeNameOf(const Actor& actor) {
    const char* raw = typeid(actor).name();
    if (*raw == '*')
        ++raw;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(raw);
}

}  // namespace

void Actor::serialize(SerializeData* data) {
    pugi::xml_node node = data->node;
    node.append_attribute("name").set_value(getName().c_str());
    if (differs(_pos, 0, 0))
        writePair(node, "pos", _pos);
    if (differs(_scale, 1, 1))
        writePair(node, "scale", _scale);
    if (differs(_size, 0, 0))
        writePair(node, "size", _size);
    if (!(_rotation == 0))
        node.append_attribute("rotation").set_value(_rotation);
    if (!getVisible())
        node.append_attribute("visible").set_value("false");
    if (!getTouchEnabled())
        node.append_attribute("input").set_value("false");
    if (!getTouchChildrenEnabled())
        node.append_attribute("inputch").set_value("false");
    if (_alpha != 255)
        node.append_attribute("alpha").set_value(static_cast<int>(_alpha));
    if (differs(_anchor, 0, 0))
        writePair(node, "anchor", _anchor);

    if (data->withChildren) {
        for (Actor* c = _firstChild.get(); c; c = c->_next.get()) {
            // The copy carries withChildren down, so the whole subtree is written, in sibling
            // order.
            SerializeData childData = *data;
            childData.node = node.append_child("-");
            c->serialize(&childData);
        }
    }
    // A subclass that calls this must set its own element name afterwards, or its element would be
    // read back as a plain Actor.
    node.set_name("Actor");
}

void Actor::deserialize(const DeserializeData* data) {
    pugi::xml_node node = data->node;
    // Attributes take effect in document order; unknown ones are ignored and absent ones leave the
    // value as it is. The three switches go straight into the flag word, bypassing their setters.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const std::string name = a.name();
        if (name == "name")
            setName(a.as_string());
        else if (name == "pos")
            setPosition(readPair(a));
        else if (name == "anchor")
            setAnchor(readPair(a));
        else if (name == "scale")
            setScale(readPair(a));
        else if (name == "size")
            setSize(readPair(a));
        else if (name == "rotation")
            setRotation(a.as_float());
        else if (name == "visible")
            setFlag(kFlagVisible, a.as_bool());
        else if (name == "input")
            setFlag(kFlagTouchEnabled, a.as_bool());
        else if (name == "inputch")
            setFlag(kFlagTouchChildrenEnabled, a.as_bool());
        else if (name == "alpha")
            setAlpha(static_cast<uint8_t>(a.as_int()));
    }

    if (!data->factory || !node.first_child())
        return;
    // The first element runs with depth 0 and the 512th level with 511, where this stops: that
    // actor keeps its attributes but gets no children.
    if (gReadDepth >= kMaxReadDepth) {
        log::warning("actor XML nested deeper than %d levels: children of '%s' not read", kMaxReadDepth,
                     getName().c_str());
        return;
    }
    ++gReadDepth;
    // Declared after the increment, so every way out, an exception included, undoes exactly one
    // step. A missed decrement would make later reads on this thread stop too early.
    struct DepthGuard {
        ~DepthGuard() { --gReadDepth; }
    } guard;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element)
            continue;
        spActor actor = data->factory->create(child.name());
        // An unknown class loses its whole element, nested elements included; reading goes on with
        // the next sibling.
        if (!actor) {
            log::warning("can't create actor of class '%s': element skipped", child.name());
            continue;
        }
        DeserializeData childData = *data;
        childData.node = child;
        actor->deserialize(&childData);
        // The child's own subtree is complete before it is linked here. addChild places it behind
        // children of equal priority, which keeps the document order among them. If addChild
        // refuses it, the local handle drops the last reference held here.
        addChild(actor);
    }
}

std::string Actor::dump() const {
    std::ostringstream out;
    out << "{" << typeNameOf(*this) << "}";
    if (hasName() && !getName().empty())
        out << " name='" << markupColor(getName(), Color(0xff0000ffu)) << "'";
    // The line break is unconditional: class, name and id form the first line, and the optional
    // values follow on the second.
    out << " id='" << getObjectID() << "'\n";
    if (getUserData())
        out << " userData=" << reinterpret_cast<uintptr_t>(getUserData());
    if (!getVisible())
        out << " invisible";
    if (!getTouchEnabled())
        out << " touchEnabled=false";
    if (!getTouchChildrenEnabled())
        out << " touchChildrenEnabled=false";
    // Without the cast the stream would print a uint8_t as a character, 65 as "A"; the click area
    // below needs it for the same reason.
    if (_alpha != 255)
        out << " alpha=" << static_cast<int>(_alpha);
    if (differs(_size, 0, 0))
        out << " size=(" << _size.x << "," << _size.y << ")";
    if (_priority != 0)
        out << " priority=" << _priority;
    if (_extendedClickArea != 0)
        out << " extendedClickArea=" << static_cast<int>(_extendedClickArea);
    if (differs(_pos, 0, 0))
        out << " pos=(" << _pos.x << "," << _pos.y << ")";
    if (differs(_scale, 1, 1))
        out << " scale=(" << _scale.x << "," << _scale.y << ")";
    if (differs(_anchor, 0, 0))
        out << " anchor=(" << _anchor.x << "," << _anchor.y << ")";
    // Shown in degrees though stored in radians: 1.5707964 prints as 90.
    if (!(_rotation == 0))
        out << " rot=" << (_rotation * 180.0f / kPi);
    if (const int tweens = countTweens())
        out << " tweens=" << tweens;
    if (const int listeners = getListenersCount())
        out << " listeners=" << listeners;
    if (_clock)
        out << " " << _clock->dump();
    return out.str();
}

}  // namespace engine
