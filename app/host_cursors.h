#pragma once
// The mouse cursors' cache and the soft pointer's holder (see
// host_services.h for setSystemCursor, freeSystemCursors, createSoftCursor
// and releaseSoftCursor). The SDL calls the cache makes go through a table
// that tests replace.
#include <SDL2/SDL.h>

#include <cstddef>

namespace engine {
class MousePointerActor;
}

namespace host {

inline constexpr int kCustomCursorId = 101;

struct CursorCalls {
    SDL_Cursor* (*createSystem)(SDL_SystemCursor id);
    SDL_Cursor* (*createCustom)(const Uint8* data, const Uint8* mask, int w, int h, int hotX, int hotY);
    void (*set)(SDL_Cursor* cursor);
    void (*free)(SDL_Cursor* cursor);
};

// SDL's own functions.
CursorCalls sdlCursorCalls();
// Replaces the calls; returns the ones before.
CursorCalls setCursorCalls(const CursorCalls& calls);
// Ids in the cache, those without a cursor included.
size_t cachedCursorCount();
// The soft pointer, or null while there is none.
engine::MousePointerActor* softCursor();

}  // namespace host
