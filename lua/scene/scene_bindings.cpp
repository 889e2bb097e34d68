/*
 * Enters the Lua classes of the scene library into a class registry, giving for each its name, the
 * name of its base and the main-world mask. The base names form a tree that runs from TweensHolder
 * through Actor and VStyleActor to Sprite and its subclasses. Bases that belong to this library
 * are entered before the classes that extend them, an order new entries should keep.
 */
#include "lua/scene/scene_bindings.h"

#include "lua/scene/actor_lua.h"
#include "lua/scene/affine_transform_lua.h"
#include "lua/scene/box9_sprite_lua.h"
#include "lua/scene/button_lua.h"
#include "lua/scene/clip_rect_lua.h"
#include "lua/scene/color_lua.h"
#include "lua/scene/color_rect_lua.h"
#include "lua/scene/masked_sprite_lua.h"
#include "lua/scene/progress_bar_lua.h"
#include "lua/scene/rect_lua.h"
#include "lua/scene/shader_base_pre_lua.h"
#include "lua/scene/sliding_actor_lua.h"
#include "lua/scene/sprite_lua.h"
#include "lua/scene/stage_lua.h"
#include "lua/scene/text_field_lua.h"
#include "lua/scene/vstyle_actor_lua.h"

namespace lua::scene {

void registerSceneBindings(luaUnit::LuaClassRegistry& registry) {
    using luaUnit::kMainWorldMask;
    // An empty base name stands for a class that extends nothing.
    registry.addClass<RectFClass>("RectF", "", kMainWorldMask);
    registry.addClass<ColorClass>("Color", "", kMainWorldMask);
    registry.addClass<AffineTransformClass>("AffineTransform", "", kMainWorldMask);
    // TweensHolder comes from the events library.
    registry.addClass<ActorClass>("Actor", "TweensHolder", kMainWorldMask);
    registry.addClass<ShaderBasePreClass>("ShaderBasePre", "TweensHolder", kMainWorldMask);
    registry.addClass<VStyleActorClass>("VStyleActor", "Actor", kMainWorldMask);
    // Stage's init throws std::logic_error when it finds no EventDispatcher binding, so a world
    // that gets Stage needs that class too.
    registry.addClass<StageClass>("Stage", "Actor", kMainWorldMask);
    registry.addClass<ClipRectActorClass>("ClipRectActor", "Actor", kMainWorldMask);
    // The base named here has to agree with the one in the class's own init, which also extends
    // VStyleActor.
    registry.addClass<SpriteClass>("Sprite", "VStyleActor", kMainWorldMask);
    registry.addClass<TextFieldClass>("TextField", "VStyleActor", kMainWorldMask);
    registry.addClass<ColorRectSpriteClass>("ColorRectSprite", "Sprite", kMainWorldMask);
    registry.addClass<Box9SpriteClass>("Box9Sprite", "Sprite", kMainWorldMask);
    registry.addClass<MaskedSpriteClass>("MaskedSprite", "Sprite", kMainWorldMask);
    registry.addClass<ButtonClass>("Button", "Sprite", kMainWorldMask);
    registry.addClass<ProgressBarClass>("ProgressBar", "Sprite", kMainWorldMask);
    registry.addClass<SlidingActorClass>("SlidingActor", "Actor", kMainWorldMask);
}

}  // namespace lua::scene
