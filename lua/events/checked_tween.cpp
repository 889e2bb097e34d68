#include "lua/events/checked_tween.h"

#include "engine/scene/tween.h"

namespace lua::events {

void refuseMismatchedTween(lua_State* L, const engine::Tween* tween, const engine::TweensHolder* client,
                           const char* operation) {
    const auto* checked = dynamic_cast<const ClientCheckedTween*>(tween);
    if (checked && client && !checked->acceptsClient(client))
        luaL_error(L, "%s: this tween animates a %s, not this actor", operation, checked->clientClassName());
}

}  // namespace lua::events
