#include "lua/world/lua_block_arena.h"

#include <cstdint>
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
constexpr size_t kPagesPerChunk = kLuaArenaChunkBytes / kLuaArenaPageBytes;
static_assert(kPagesPerChunk * kLuaArenaPageBytes == kLuaArenaChunkBytes, "a chunk is whole pages");
constexpr size_t kCacheLineBytes = 64;

void* obtainFromHeap(size_t bytes) { return std::aligned_alloc(bytes, bytes); }
void giveBackToHeap(void* chunk, size_t) { std::free(chunk); }

// The head of every page: its blocks are of one size, and a bit for each
// says it is free. A page hands out its lowest free block first, so blocks
// made one after another after a collection lie one after another in
// memory, in the order a script then walks them, whatever order the
// collector freed them in; a free block is never written. The head fills
// whole cache lines, so that a block whose size is a multiple of 64 (a
// table's head among them) lies in lines of its own instead of across two,
// each read of it one line and not two.
struct alignas(kCacheLineBytes) Page {
    static constexpr size_t kWords = (kLuaArenaPageBytes / kLuaArenaGranule + 63) / 64;

    Page* prev;
    Page* next;           // the size's pages with free blocks, or the empty pages
    Page* nextChunk;      // on a chunk's first page: the arena's next chunk
    uint64_t reciprocal;  // 2^32 / blockBytes, rounded up: a block's index without dividing
    uint32_t blockBytes;
    uint16_t capacity;
    uint16_t freeBlocks;
    uint16_t lowestWord;  // no free block below this bit word
    uint16_t sizeClass;
    uint64_t freeBits[kWords];

    unsigned char* firstBlock() { return reinterpret_cast<unsigned char*>(this) + sizeof(Page); }

    static Page* of(void* block) {
        return reinterpret_cast<Page*>(reinterpret_cast<uintptr_t>(block) & ~uintptr_t{kLuaArenaPageBytes - 1});
    }

    void format(uint16_t forClass, uint32_t bytes) {
        sizeClass = forClass;
        blockBytes = bytes;
        reciprocal = ((uint64_t{1} << 32) + bytes - 1) / bytes;
        capacity = static_cast<uint16_t>((kLuaArenaPageBytes - sizeof(Page)) / bytes);
        freeBlocks = capacity;
        lowestWord = 0;
        for (size_t w = 0; w < kWords; ++w) {
            const size_t from = w * 64;
            freeBits[w] = from >= capacity        ? 0
                          : capacity - from >= 64 ? ~uint64_t{0}
                                                  : (uint64_t{1} << (capacity - from)) - 1;
        }
    }

    void* take() {
        while (freeBits[lowestWord] == 0)
            ++lowestWord;
        const uint64_t word = freeBits[lowestWord];
        freeBits[lowestWord] = word & (word - 1);
        --freeBlocks;
        const size_t index = size_t{lowestWord} * 64 + static_cast<size_t>(__builtin_ctzll(word));
        return firstBlock() + index * blockBytes;
    }

    void give(void* block) {
        const uint64_t offset = static_cast<uint64_t>(static_cast<unsigned char*>(block) - firstBlock());
        const size_t index = static_cast<size_t>((offset * reciprocal) >> 32);
        const auto word = static_cast<uint16_t>(index / 64);
        freeBits[word] |= uint64_t{1} << (index % 64);
        if (word < lowestWord)
            lowestWord = word;
        ++freeBlocks;
    }
};
static_assert(sizeof(Page) % kLuaArenaGranule == 0, "blocks after the head keep their alignment");
static_assert(Page::kWords * 64 >= (kLuaArenaPageBytes - sizeof(Page)) / kLuaArenaGranule, "a bit for every block");

// A doubly linked list of pages through their prev and next.
struct PageList {
    Page* head = nullptr;

    void push(Page* page) {
        page->prev = nullptr;
        page->next = head;
        if (head)
            head->prev = page;
        head = page;
    }
    Page* pop() {
        Page* page = head;
        if (page)
            remove(page);
        return page;
    }
    void remove(Page* page) {
        if (page->prev)
            page->prev->next = page->next;
        else
            head = page->next;
        if (page->next)
            page->next->prev = page->prev;
    }
};

class Arena {
public:
    explicit Arena(LuaArenaChunkSource source) : _source(source) {}

    ~Arena() {
        while (_chunks) {
            Page* chunk = _chunks;
            VEK_ARENA_UNPOISON(chunk, kLuaArenaChunkBytes);
            _chunks = chunk->nextChunk;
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
    static bool pooled(size_t bytes) { return bytes <= kLuaArenaLargestPooled; }
    static size_t classOf(size_t bytes) { return (bytes + kLuaArenaGranule - 1) / kLuaArenaGranule; }
    static size_t classBytes(size_t sizeClass) { return sizeClass * kLuaArenaGranule; }

    void* obtain(size_t bytes) {
        if (!pooled(bytes))
            return std::malloc(bytes);
        const size_t c = classOf(bytes);
        Page* page = _current[c - 1];
        if ((!page || page->freeBlocks == 0) && !(page = switchPage(c)))
            return nullptr;
        void* block = page->take();
        VEK_ARENA_UNPOISON(block, classBytes(c));
        return block;
    }

    void release(void* block, size_t bytes) {
        if (!pooled(bytes)) {
            std::free(block);
            return;
        }
        VEK_ARENA_POISON(block, classBytes(classOf(bytes)));
        Page* page = Page::of(block);
        const bool wasFull = page->freeBlocks == 0;
        page->give(block);
        if (page == _current[page->sizeClass - 1])
            return;
        // A page the size no longer hands out from: back among its pages
        // with room, and once all of its blocks are free, to any size.
        if (page->freeBlocks == page->capacity) {
            if (!wasFull)
                _partial[page->sizeClass - 1].remove(page);
            _empty.push(page);
        } else if (wasFull) {
            _partial[page->sizeClass - 1].push(page);
        }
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

    // The size's current page is full: the next one with room, else an empty
    // page, else one of a new chunk. The full page stays out of every list
    // until one of its blocks is freed.
    Page* switchPage(size_t c) {
        Page* page = _partial[c - 1].pop();
        if (!page) {
            page = _empty.pop();
            if (!page && addChunk())
                page = _empty.pop();
            if (!page)
                return nullptr;
            page->format(static_cast<uint16_t>(c), static_cast<uint32_t>(classBytes(c)));
        }
        _current[c - 1] = page;
        return page;
    }

    bool addChunk() {
        void* memory = _source.obtain(kLuaArenaChunkBytes);
        if (!memory)
            return false;
        if (reinterpret_cast<uintptr_t>(memory) % kLuaArenaChunkBytes != 0) {
            // A page is found from its blocks' addresses alone.
            _source.giveBack(memory, kLuaArenaChunkBytes);
            return false;
        }
        auto* chunk = static_cast<Page*>(memory);
        chunk->nextChunk = _chunks;
        _chunks = chunk;
        for (size_t p = kPagesPerChunk; p-- > 0;) {
            auto* page = reinterpret_cast<Page*>(static_cast<unsigned char*>(memory) + p * kLuaArenaPageBytes);
            VEK_ARENA_POISON(page->firstBlock(), kLuaArenaPageBytes - sizeof(Page));
            _empty.push(page);
        }
        return true;
    }

    LuaArenaChunkSource _source;
    Page* _current[kClassCount] = {};
    PageList _partial[kClassCount];
    PageList _empty;
    Page* _chunks = nullptr;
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
