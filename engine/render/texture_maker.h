#pragma once
// Large textures made and filled on a GL context of their own, shared with
// the main one, on a thread of their own: a driver that clears a new
// texture's memory when it makes it (llvmpipe: about 220 ms for 8192 x 8192)
// does so there, and the main thread's frames go on. The main thread hands
// over the pixels and collects the finished texture's name by its ticket;
// the name is handed over only once the worker's GL has finished with it
// (glFinish), so a draw right after sees every pixel. Where a shared context
// cannot be made, create() gives nothing and textures are made as before, on
// the main thread. Every call but the worker's own is main thread only.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "engine/render/image_data.h"
#include "engine/render/memory_texture.h"

struct SDL_Window;

namespace engine {

class TextureMaker {
public:
    struct Made {
        unsigned name = 0;  // 0: not made there; make it on the main thread
        int width = 0;
        int height = 0;
        TextureFormat format = TextureFormat::undefined;
    };

    // Made with the main GL context current on the calling thread; null (with
    // a line saying why) when no context shared with it can be had.
    static std::unique_ptr<TextureMaker> create();
    // Stops the worker (a texture under way is given up and deleted there),
    // joins it and frees its context; textures already collected stay.
    ~TextureMaker();
    TextureMaker(const TextureMaker&) = delete;
    TextureMaker& operator=(const TextureMaker&) = delete;

    // The one maker of the process, while its service runs; null otherwise.
    static TextureMaker* instance();
    static void setInstance(TextureMaker* maker);

    // Whether the worker makes textures with storage of a fixed size, whose
    // making does not hold the GL's shared lock against the main thread's
    // draws (ES 3, desktop GL 4.2 on); without it the texture is still made
    // there, and the main thread's draws may wait while it is.
    bool fixedStorage() const { return _fixedStorage; }

    // Queues a texture of the picture's pixels and returns its ticket. The
    // maker keeps the picture until the worker is done with it.
    uint64_t make(intrusive_ptr<MemoryTexture> picture);
    // True once the ticket's texture is finished, with `made` set; the name
    // is the caller's from then on.
    bool take(uint64_t ticket, Made& made);
    // The ticket's texture is no longer wanted: deleted when it comes.
    void drop(uint64_t ticket);
    // Collects what the worker finished: the pictures it is done with are
    // let go, the textures dropped meanwhile deleted. Called every frame.
    void collect();

private:
    struct Job {
        uint64_t ticket = 0;
        ImageData pixels;
    };
    struct Finished {
        uint64_t ticket = 0;
        Made made;
    };
    struct Order {
        intrusive_ptr<MemoryTexture> picture;
        bool finished = false;
        bool dropped = false;
        Made made;
    };

    TextureMaker(SDL_Window* window, void* context, bool fixedStorage);
    void run();
    Made makeOne(const ImageData& pixels);

    SDL_Window* _window = nullptr;  // hidden, for the worker's context
    void* _context = nullptr;
    bool _fixedStorage = false;
    uint64_t _nextTicket = 0;
    std::map<uint64_t, Order> _orders;  // main thread only

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _jobs;           // guarded by _mutex
    std::deque<Finished> _finished;  // guarded by _mutex
    bool _stop = false;              // guarded by _mutex
    std::thread _thread;
};

// A texture ordered from the process's maker, given up (its texture deleted
// when it comes) if it goes before the texture was taken. Main thread only.
class TextureOrder {
public:
    TextureOrder() = default;
    explicit TextureOrder(uint64_t ticket) : _ticket(ticket) {}
    TextureOrder(TextureOrder&& other) noexcept : _ticket(std::exchange(other._ticket, 0)) {}
    TextureOrder& operator=(TextureOrder&& other) noexcept {
        if (this != &other) {
            giveUp();
            _ticket = std::exchange(other._ticket, 0);
        }
        return *this;
    }
    ~TextureOrder() { giveUp(); }

    explicit operator bool() const { return _ticket != 0; }
    // The maker's texture when it is finished; with a name of 0 when it was
    // not made there. The order is spent once it has returned true, and when
    // the maker is gone (then too with a name of 0).
    bool take(TextureMaker::Made& made);

private:
    void giveUp();
    uint64_t _ticket = 0;
};

}  // namespace engine
