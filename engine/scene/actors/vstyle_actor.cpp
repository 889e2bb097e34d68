#include "engine/scene/actors/vstyle_actor.h"

#include <sstream>

#include "engine/scene/actor_creator.h"

namespace engine {

namespace {
// VStyleActor is never written as a class of its own that the creator makes:
// an element named "VStyleActor" comes from a class that adds nothing after
// the style, which the creator does not know either.
constexpr uint32_t kDefaultBlend = blend_premultiplied_alpha;
}  // namespace

spActor VStyleActor::clone(CopyOptions options) const { return cloneActor(*this, options); }

void VStyleActor::copyFrom(const VStyleActor& source, CopyOptions options) {
    Actor::copyFrom(source, options);
    _vstyle = source._vstyle;
}

bool VStyleActor::getOwnBounds(RectF& bounds) const {
    bounds = getLocalBounds();
    return true;
}

void VStyleActor::serialize(SerializeData* data) {
    Actor::serialize(data);
    pugi::xml_node node = data->node;
    if (getColor() != Color::white())
        node.append_attribute("color").set_value(colorToHex(getColor()).c_str());
    if (uint32_t(getBlendMode()) != kDefaultBlend)
        node.append_attribute("blend").set_value(static_cast<unsigned>(getBlendMode()));
    node.set_name("VStyleActor");
}

void VStyleActor::deserialize(const DeserializeData* data) {
    Actor::deserialize(data);
    pugi::xml_node node = data->node;
    setColor(hexToColor(node.attribute("color").as_string("ffffffff")));
    setBlendMode(static_cast<blend_mode>(node.attribute("blend").as_uint(kDefaultBlend)));
}

std::string VStyleActor::dumpStyle() const {
    std::ostringstream out;
    const Color& c = getColor();
    if (c != Color::white())
        out << "color=(" << int(c.r()) << ", " << int(c.g()) << ", " << int(c.b()) << ", " << int(c.a()) << ")";
    if (uint32_t(getBlendMode()) != kDefaultBlend)
        out << "blend=" << uint32_t(getBlendMode());
    return out.str();
}

}  // namespace engine
