#pragma once
// The actor that carries a colour and a blend mode: the base of every visible
// standard actor (sprites and their kinds, the text field).
#include <string>

#include "engine/core/color.h"
#include "engine/render/blend_mode.h"
#include "engine/scene/actor.h"
#include "engine/scene/tween_property.h"

namespace engine {

// The style record of a VStyleActor.
class VisualStyle {
public:
    const Color& getColor() const { return _color; }
    void setColor(const Color& color) { _color = color; }
    blend_mode getBlendMode() const { return _blend; }
    void setBlendMode(blend_mode mode) { _blend = mode; }

private:
    Color _color = Color::white();
    blend_mode _blend = blend_premultiplied_alpha;
};

class VStyleActor : public Actor {
public:
    VStyleActor() = default;
    ~VStyleActor() override = default;

    // Plain accessors: no change event, no flag.
    const Color& getColor() const { return _vstyle.getColor(); }
    void setColor(const Color& color) { _vstyle.setColor(color); }
    blend_mode getBlendMode() const { return _vstyle.getBlendMode(); }
    void setBlendMode(blend_mode mode) { _vstyle.setBlendMode(mode); }
    const VisualStyle& getVisualStyle() const { return _vstyle; }

    spActor clone(CopyOptions options = 0) const override;
    using Actor::copyFrom;
    // The actor's copy, then colour and blend mode.
    virtual void copyFrom(const VStyleActor& source, CopyOptions options = 0);

    // Its own content is its local rectangle.
    bool getOwnBounds(RectF& bounds) const override;

    // After the actor's attributes: "color" unless opaque white, "blend"
    // unless PREMUL_ALPHA; the element becomes "VStyleActor".
    void serialize(SerializeData* data) override;
    void deserialize(const DeserializeData* data) override;

    // The colour text and the blend mode of the dumps, each only when not the
    // default: "color=(r, g, b, a)" then "blend=N".
    std::string dumpStyle() const;

protected:
    VisualStyle _vstyle;
};

using spVStyleActor = intrusive_ptr<VStyleActor>;

// The colour of a VStyleActor as a tween property (scripts' TweenColor);
// each channel is interpolated and kept within 0..255.
struct VStyleActorColor {
    using client_type = VStyleActor;
    using value_type = Color;
    static Color get(const VStyleActor& actor) { return actor.getColor(); }
    static void set(VStyleActor& actor, const Color& color) { actor.setColor(color); }
};
using TweenColor = TweenT<VStyleActorColor>;

}  // namespace engine
