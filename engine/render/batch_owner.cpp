// The current-owner switch of the shared batch.
#include "engine/render/batch_owner.h"

namespace engine {

namespace {
BatchOwner* gCurrent = nullptr;
}  // namespace

BatchOwner::~BatchOwner() {
    if (gCurrent == this)
        gCurrent = nullptr;
}

void BatchOwner::makeCurrent(BatchOwner* owner) {
    if (owner == gCurrent)
        return;
    BatchOwner* previous = gCurrent;
    if (previous)
        previous->finishBatch();
    // Remembered before the new owner begins, so that a beginning that draws
    // (and so asks for itself to be current) does not finish the previous
    // owner twice.
    gCurrent = owner;
    if (owner)
        owner->beginBatch(previous);
}

BatchOwner* BatchOwner::current() { return gCurrent; }

}  // namespace engine
