// Mouse cursors by id, made once and kept until the release frees them.
#include <SDL2/SDL.h>

#include <array>

#include "app/host_services.h"

namespace host {
namespace {

constexpr int kSystemCursorCount = SDL_NUM_SYSTEM_CURSORS;  // ids 0 to 11
constexpr int kCustomCursorId = 101;

// A 16 x 16 arrow: 'X' black, '.' white, ' ' transparent.
constexpr const char* kArrow[16] = {
    "X               ", "XX              ", "X.X             ", "X..X            ",
    "X...X           ", "X....X          ", "X.....X         ", "X......X        ",
    "X.......X       ", "X........X      ", "X.....XXXXX     ", "X..X..X         ",
    "X.X X..X        ", "XX  X..X        ", "X    X..X       ", "     XXXX       ",
};

struct Cursors {
    std::array<SDL_Cursor*, kSystemCursorCount> system{};
    SDL_Cursor* custom = nullptr;
};

Cursors& cursors() {
    static Cursors all;
    return all;
}

SDL_Cursor* makeCustomCursor() {
    Uint8 data[32] = {};
    Uint8 mask[32] = {};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const char c = kArrow[y][x];
            const int byte = y * 2 + x / 8;
            const Uint8 bit = Uint8(0x80 >> (x % 8));
            if (c == 'X') {
                data[byte] |= bit;
                mask[byte] |= bit;
            } else if (c == '.') {
                mask[byte] |= bit;
            }
        }
    return SDL_CreateCursor(data, mask, 16, 16, 0, 0);
}

}  // namespace

void setSystemCursor(int id) {
    SDL_Cursor* cursor = nullptr;
    if (id >= 0 && id < kSystemCursorCount) {
        SDL_Cursor*& cached = cursors().system[size_t(id)];
        if (!cached)
            cached = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(id));
        cursor = cached;
    } else if (id == kCustomCursorId) {
        if (!cursors().custom)
            cursors().custom = makeCustomCursor();
        cursor = cursors().custom;
    }
    if (cursor)
        SDL_SetCursor(cursor);
}

void freeSystemCursors() {
    for (SDL_Cursor*& cursor : cursors().system) {
        if (cursor)
            SDL_FreeCursor(cursor);
        cursor = nullptr;
    }
    if (cursors().custom)
        SDL_FreeCursor(cursors().custom);
    cursors().custom = nullptr;
}

}  // namespace host
