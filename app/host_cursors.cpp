// Mouse cursors by id, each made at most once and kept until the release
// frees them, and the one soft pointer, kept from the first world that asks
// for it until the application's release.
#include "app/host_cursors.h"

#include <unordered_map>

#include "app/host_services.h"
#include "bundle/res_async_loader.h"
#include "engine/debug/mouse_pointer_actor.h"
#include "engine/debug/pointer_arrow.h"
#include "engine/scene/stage.h"

namespace host {
namespace {

constexpr int kSystemCursorCount = SDL_NUM_SYSTEM_CURSORS;  // ids 0 to 11

CursorCalls& calls() {
    static CursorCalls table = sdlCursorCalls();
    return table;
}

// By id; an id without a cursor (unknown, or its creation failed) is kept
// as null and never tried again. The map owns its nodes, not the cursors.
std::unordered_map<int, SDL_Cursor*>& systemCursors() {
    static std::unordered_map<int, SDL_Cursor*> cursors;
    return cursors;
}

engine::spMousePointerActor& heldSoftCursor() {
    static engine::spMousePointerActor pointer;
    return pointer;
}

SDL_Cursor* makeCursor(int id) {
    if (id >= 0 && id < kSystemCursorCount)
        return calls().createSystem(static_cast<SDL_SystemCursor>(id));
    if (id == kCustomCursorId) {
        static constexpr engine::ArrowBytes arrow = engine::arrowBytes();
        return calls().createCustom(arrow.data.data(), arrow.mask.data(), engine::kArrowSize, engine::kArrowSize, 0, 0);
    }
    return nullptr;
}

// The pointer hides while the loader has files to go.
bool resourcesLoading() {
    int32_t totalFiles = 0, totalSize = 0, loadedFiles = 0, loadedSize = 0, startTime = 0;
    bool ready = false;
    if (!bundle::ResAsyncLoader::getProgress(totalFiles, totalSize, loadedFiles, loadedSize, startTime, ready))
        return false;
    // Settled items count, refused ones too: a damaged file must not keep
    // the pointer hidden.
    return !bundle::ResAsyncLoader::isBlockLoaded(-1) && totalSize > 0;
}

}  // namespace

CursorCalls sdlCursorCalls() { return {&SDL_CreateSystemCursor, &SDL_CreateCursor, &SDL_SetCursor, &SDL_FreeCursor}; }

CursorCalls setCursorCalls(const CursorCalls& replacement) {
    const CursorCalls previous = calls();
    calls() = replacement;
    return previous;
}

size_t cachedCursorCount() { return systemCursors().size(); }

// A cursor without a handle makes SDL redraw the one it shows.
void setSystemCursor(int id) {
    auto found = systemCursors().find(id);
    if (found == systemCursors().end())
        found = systemCursors().emplace(id, makeCursor(id)).first;
    calls().set(found->second);
}

void freeSystemCursors() {
    for (const auto& [id, cursor] : systemCursors())
        if (cursor)
            calls().free(cursor);
    systemCursors().clear();
}

void createSoftCursor() {
    engine::spMousePointerActor& pointer = heldSoftCursor();
    if (!pointer)
        pointer = new engine::MousePointerActor(&resourcesLoading);
    if (const engine::spStage& stage = engine::Stage::instance())
        stage->addChild(pointer);
}

void releaseSoftCursor() { heldSoftCursor() = nullptr; }

engine::MousePointerActor* softCursor() { return heldSoftCursor().get(); }

}  // namespace host
