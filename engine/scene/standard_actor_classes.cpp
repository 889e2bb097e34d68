// The drawing classes of the scene that actor XML can name. The list lives
// beside the factory, not in each class's source, so that every program that
// reads actor trees knows them whether or not it names the classes itself.
#include "engine/scene/actor_creator.h"
#include "engine/scene/actors/box9_sprite.h"
#include "engine/scene/actors/clip_rect_actor.h"
#include "engine/scene/actors/color_rect_sprite.h"
#include "engine/scene/actors/masked_sprite.h"
#include "engine/scene/actors/polygon.h"
#include "engine/scene/actors/progress_bar.h"
#include "engine/scene/actors/sliding_actor.h"
#include "engine/scene/actors/sprite.h"
#include "engine/scene/text/text_field.h"

namespace engine {

const std::vector<ActorClassEntry>& standardActorClasses() {
    static const std::vector<ActorClassEntry> classes{
        {"ClipRectActor", makeActorOf<ClipRectActor>},
        {"Sprite", makeActorOf<Sprite>},
        {"ColorRectSprite", makeActorOf<ColorRectSprite>},
        {"MaskedSprite", makeActorOf<MaskedSprite>},
        {"Box9Sprite", makeActorOf<Box9Sprite>},
        {"TextField", makeActorOf<TextField>},
        {"ProgressBar", makeActorOf<ProgressBar>},
        {"Polygon", makeActorOf<Polygon>},
        {"SlidingActor", makeActorOf<SlidingActor>},
    };
    return classes;
}

}  // namespace engine
