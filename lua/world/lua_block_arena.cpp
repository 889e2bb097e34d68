#include "lua/world/lua_block_arena.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/core/address_sanitizer.h"

// Under AddressSanitizer free blocks and the chunk space not yet handed out
// are poisoned, so that a use of a block the collector freed is still caught
// although the memory stays with the state.
#if VEK_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define VEK_ARENA_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define VEK_ARENA_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define VEK_ARENA_POISON(address, size) ((void)(address), (void)(size))
#define VEK_ARENA_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace luaUnit {
namespace {

constexpr size_t kClassCount = kLuaArenaLargestPooled / kLuaArenaGranule;

void* obtainFromHeap(size_t bytes) { return std::malloc(bytes); }
void giveBackToHeap(void* chunk, size_t) { std::free(chunk); }

class Arena {
public:
    explicit Arena(LuaArenaChunkSource source) : _source(source) {}

    ~Arena() {
        while (_chunks) {
            Chunk* chunk = _chunks;
            VEK_ARENA_UNPOISON(chunk, kLuaArenaChunkBytes);
            _chunks = chunk->next;
            _source.giveBack(chunk, kLuaArenaChunkBytes);
        }
    }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;

    // From here on the arena goes with the state's last block.
    void arm() { _armed = true; }

    // The lua_Alloc contract: (null, nsize) allocates, (block, 0) frees,
    // otherwise resizes; a failed resize leaves the old block as it was.
    static void* call(void* ud, void* block, size_t oldSize, size_t newSize) noexcept {
        auto* arena = static_cast<Arena*>(ud);
        if (newSize == 0) {
            if (block) {
                arena->release(block, oldSize);
                if (--arena->_liveBlocks == 0 && arena->_armed)
                    delete arena;
            }
            return nullptr;
        }
        if (!block) {
            void* made = arena->obtain(newSize);
            if (made)
                ++arena->_liveBlocks;
            return made;
        }
        return arena->resize(block, oldSize, newSize);
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    // The head of every chunk; blocks are carved after it.
    struct alignas(16) Chunk {
        Chunk* next;
    };

    static bool pooled(size_t bytes) { return bytes <= kLuaArenaLargestPooled; }
    static size_t classOf(size_t bytes) { return (bytes + kLuaArenaGranule - 1) / kLuaArenaGranule; }
    static size_t classBytes(size_t sizeClass) { return sizeClass * kLuaArenaGranule; }

    void* obtain(size_t bytes) {
        if (!pooled(bytes))
            return std::malloc(bytes);
        const size_t c = classOf(bytes);
        if (FreeBlock* head = _free[c - 1]) {
            VEK_ARENA_UNPOISON(head, classBytes(c));
            _free[c - 1] = head->next;
            return head;
        }
        if (_left < classBytes(c) && !addChunk())
            return nullptr;
        unsigned char* block = _next;
        _next += classBytes(c);
        _left -= classBytes(c);
        VEK_ARENA_UNPOISON(block, classBytes(c));
        return block;
    }

    void release(void* block, size_t bytes) {
        if (!pooled(bytes)) {
            std::free(block);
            return;
        }
        const size_t c = classOf(bytes);
        auto* entry = static_cast<FreeBlock*>(block);
        entry->next = _free[c - 1];
        _free[c - 1] = entry;
        VEK_ARENA_POISON(block, classBytes(c));
    }

    void* resize(void* block, size_t oldSize, size_t newSize) {
        if (pooled(oldSize) && pooled(newSize) && classOf(oldSize) == classOf(newSize))
            return block;
        if (!pooled(oldSize) && !pooled(newSize))
            return std::realloc(block, newSize);
        void* moved = obtain(newSize);
        if (!moved)
            return nullptr;
        std::memcpy(moved, block, oldSize < newSize ? oldSize : newSize);
        release(block, oldSize);
        return moved;
    }

    // The rest of the current chunk (less than one block) is left unused.
    bool addChunk() {
        auto* chunk = static_cast<Chunk*>(_source.obtain(kLuaArenaChunkBytes));
        if (!chunk)
            return false;
        chunk->next = _chunks;
        _chunks = chunk;
        _next = reinterpret_cast<unsigned char*>(chunk) + sizeof(Chunk);
        _left = kLuaArenaChunkBytes - sizeof(Chunk);
        VEK_ARENA_POISON(_next, _left);
        return true;
    }

    LuaArenaChunkSource _source;
    FreeBlock* _free[kClassCount] = {};
    Chunk* _chunks = nullptr;
    unsigned char* _next = nullptr;
    size_t _left = 0;
    size_t _liveBlocks = 0;
    bool _armed = false;
};

// The standard library's handlers, which luaL_newstate installs and which
// are not reachable from outside it: the panic line on standard error, and
// warnings, off until a script turns them on with "@on".
int panic(lua_State* L) {
    const char* message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "error object is not a string";
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message);
    std::fflush(stderr);
    return 0;  // Lua aborts
}

void warningsOff(void* ud, const char* message, int toContinue);
void warningsOn(void* ud, const char* message, int toContinue);

// "@on" and "@off" switch warnings; a control message is not itself shown.
bool control(lua_State* L, const char* message, int toContinue) {
    if (toContinue || message[0] != '@')
        return false;
    if (std::strcmp(message + 1, "off") == 0)
        lua_setwarnf(L, &warningsOff, L);
    else if (std::strcmp(message + 1, "on") == 0)
        lua_setwarnf(L, &warningsOn, L);
    return true;
}

void warningsOff(void* ud, const char* message, int toContinue) {
    control(static_cast<lua_State*>(ud), message, toContinue);
}

void warningContinued(void* ud, const char* message, int toContinue) {
    auto* L = static_cast<lua_State*>(ud);
    std::fputs(message, stderr);
    if (toContinue) {
        lua_setwarnf(L, &warningContinued, L);
    } else {
        std::fputs("\n", stderr);
        std::fflush(stderr);
        lua_setwarnf(L, &warningsOn, L);
    }
}

void warningsOn(void* ud, const char* message, int toContinue) {
    if (control(static_cast<lua_State*>(ud), message, toContinue))
        return;
    std::fputs("Lua warning: ", stderr);
    warningContinued(ud, message, toContinue);
}

}  // namespace

lua_State* newPooledLuaState() { return newPooledLuaState(LuaArenaChunkSource{obtainFromHeap, giveBackToHeap}); }

lua_State* newPooledLuaState(LuaArenaChunkSource source) {
    auto* arena = new (std::nothrow) Arena(source);
    if (!arena)
        return nullptr;
    lua_State* L = lua_newstate(&Arena::call, arena);
    if (!L) {
        // Not armed yet, so a state Lua built in part and closed again left it behind.
        delete arena;
        return nullptr;
    }
    arena->arm();
    lua_atpanic(L, &panic);
    lua_setwarnf(L, &warningsOff, L);
    return L;
}

}  // namespace luaUnit
