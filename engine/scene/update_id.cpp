/*
 * Keeps the update id in one plain, unlocked int that only nextUpdateId changes.
 */
#include "engine/scene/update_id.h"

namespace engine::core {
namespace {

int gUpdateId = 0;

}  // namespace

int getUpdateId() { return gUpdateId; }

void nextUpdateId() { gUpdateId = followingUpdateId(gUpdateId); }

}  // namespace engine::core
