/*
 * Checks a tween, with everything nested in its queues, against the client it is about to run on.
 * The first mismatch raises a Lua error; otherwise the call has no effect.
 */
#include "lua/events/checked_tween.h"

#include <cstring>
#include <vector>

#include "engine/scene/actor.h"
#include "engine/scene/tween.h"
#include "engine/scene/tween_queue.h"

namespace lua::events {

void refuseMismatchedTween(lua_State* L, const engine::Tween* tween, const engine::TweensHolder* client,
                           const char* operation) {
    // A queue runs its children on its own client: every tween inside it, at
    // any depth, walked by a list rather than by recursion.
    std::vector<const engine::Tween*> pending{tween};
    while (!pending.empty()) {
        const engine::Tween* next = pending.back();
        pending.pop_back();
        if (const auto* queue = dynamic_cast<const engine::TweenQueue*>(next)) {
            // Queues are only opened, not checked themselves. The list is taken from its end, so
            // with several mismatches the last child's is the one reported.
            for (const engine::Tween* child = queue->getFirstChild(); child; child = child->nextInList())
                pending.push_back(child);
            continue;
        }
        const auto* checked = dynamic_cast<const ClientCheckedTween*>(next);
        // A tween without the class check fits any client, and a null client fits any tween.
        if (!checked || !client || checked->acceptsClient(client))
            continue;
        const char* className = checked->clientClassName();
        // strchr also finds the terminating zero, so an empty name is ruled out first. "Actor"
        // gets "an", "VStyleActor" gets "a".
        const char* article = className[0] != '\0' && std::strchr("AEIOU", className[0]) ? "an" : "a";
        const char* refused = dynamic_cast<const engine::Actor*>(client) ? "actor" : "tween holder";
        luaL_error(L, "%s: this tween animates %s %s, not this %s", operation, article, className, refused);
    }
}

}  // namespace lua::events
