#include "engine/render/texture_maker.h"

#include <SDL2/SDL.h>
#include <GLES2/gl2.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/core/log.h"
#include "engine/render/texture_format_gl.h"

namespace engine {

namespace {

// A band of rows written at a time; between two the worker lets go of the
// GL's shared lock a moment, which a main thread's draw waits on while a
// band goes in (about 1 ms for 4 MB on llvmpipe).
constexpr uint64_t kBandBytes = 4u << 20;
constexpr std::chrono::microseconds kBetweenBands(500);

constexpr GLenum kRgba8 = 0x8058;  // the sized formats of fixed storage
constexpr GLenum kRgb8 = 0x8051;
using TexStorage2D = void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
TexStorage2D texStorage2D = nullptr;  // set once, before the worker starts

TextureMaker* current = nullptr;

// Whether the current context makes textures with storage of a fixed size:
// ES 3 and desktop GL 4.2 on.
bool offersFixedStorage() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version)
        return false;
    int major = 0;
    int minor = 0;
    if (std::strncmp(version, "OpenGL ES ", 10) == 0)
        return std::sscanf(version + 10, "%d.%d", &major, &minor) >= 1 && major >= 3;
    return std::sscanf(version, "%d.%d", &major, &minor) == 2 && (major > 4 || (major == 4 && minor >= 2));
}

// The sized format that fixed storage takes for an upload of this format
// and type; 0 for those it is not used for.
GLenum sizedFormat(const GLPixelFormat& gl) {
    if (gl.type != GL_UNSIGNED_BYTE)
        return 0;
    return gl.format == GL_RGBA ? kRgba8 : gl.format == GL_RGB ? kRgb8 : 0;
}

}  // namespace

TextureMaker* TextureMaker::instance() { return current; }
void TextureMaker::setInstance(TextureMaker* maker) { current = maker; }

std::unique_ptr<TextureMaker> TextureMaker::create() {
    SDL_Window* mainWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext mainContext = SDL_GL_GetCurrentContext();
    if (!mainWindow || !mainContext) {
        log::warning("texture maker: no GL context to share; large textures are made on the main thread\n");
        return nullptr;
    }
    // A window of its own: a window's surface is current on one thread at a time.
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = nullptr;
    if (window) {
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        context = SDL_GL_CreateContext(window);
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    }
    if (!context) {
        log::warning("texture maker: no shared GL context (%s); large textures are made on the main thread\n",
                     SDL_GetError());
        if (window)
            SDL_DestroyWindow(window);
        SDL_GL_MakeCurrent(mainWindow, mainContext);
        return nullptr;
    }
    const bool fixedStorage = offersFixedStorage();
    if (fixedStorage && !texStorage2D)
        texStorage2D = reinterpret_cast<TexStorage2D>(SDL_GL_GetProcAddress("glTexStorage2D"));
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_MakeCurrent(mainWindow, mainContext);
    return std::unique_ptr<TextureMaker>(new TextureMaker(window, context, fixedStorage && texStorage2D));
}

TextureMaker::TextureMaker(SDL_Window* window, void* context, bool fixedStorage)
    : _window(window), _context(context), _fixedStorage(fixedStorage) {
    _thread = std::thread(&TextureMaker::run, this);
}

TextureMaker::~TextureMaker() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
    // What the worker finished and no one collected: its names are deleted.
    collect();
    for (auto& [ticket, order] : _orders)
        if (order.finished && order.made.name) {
            const GLuint name = order.made.name;
            glDeleteTextures(1, &name);
        }
    if (current == this)
        current = nullptr;
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    SDL_DestroyWindow(_window);
}

uint64_t TextureMaker::make(intrusive_ptr<MemoryTexture> picture) {
    const uint64_t ticket = ++_nextTicket;
    Job job{ticket, picture ? picture->lock() : ImageData()};
    _orders[ticket] = Order{std::move(picture), false, false, Made{}};
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _jobs.push_back(job);
    }
    _wake.notify_all();
    return ticket;
}

void TextureMaker::collect() {
    std::deque<Finished> finished;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        finished.swap(_finished);
    }
    for (Finished& done : finished) {
        const auto found = _orders.find(done.ticket);
        if (found == _orders.end())
            continue;
        Order& order = found->second;
        order.picture = nullptr;
        if (order.dropped) {
            if (done.made.name) {
                const GLuint name = done.made.name;
                glDeleteTextures(1, &name);
            }
            _orders.erase(found);
            continue;
        }
        order.finished = true;
        order.made = done.made;
    }
}

bool TextureMaker::take(uint64_t ticket, Made& made) {
    collect();
    const auto found = _orders.find(ticket);
    if (found == _orders.end() || !found->second.finished)
        return false;
    made = found->second.made;
    _orders.erase(found);
    return true;
}

void TextureMaker::drop(uint64_t ticket) {
    const auto found = _orders.find(ticket);
    if (found == _orders.end())
        return;
    if (!found->second.finished) {
        // Its picture stays until the worker is done reading it.
        found->second.dropped = true;
        return;
    }
    if (found->second.made.name) {
        const GLuint name = found->second.made.name;
        glDeleteTextures(1, &name);
    }
    _orders.erase(found);
}

void TextureMaker::run() {
    const bool current = SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context)) == 0;
    if (!current)
        log::warning("texture maker: its GL context cannot be made current (%s); large textures are made on the "
                     "main thread\n",
                     SDL_GetError());
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stop || !_jobs.empty(); });
        if (_stop)
            break;
        const Job job = _jobs.front();
        _jobs.pop_front();
        lock.unlock();
        const Made made = current ? makeOne(job.pixels) : Made{};
        lock.lock();
        _finished.push_back(Finished{job.ticket, made});
    }
    lock.unlock();
    if (current)
        SDL_GL_MakeCurrent(_window, nullptr);
    // SDL keeps the current context in storage of this thread, which only
    // its own threads free at their end.
    SDL_TLSCleanup();
}

TextureMaker::Made TextureMaker::makeOne(const ImageData& pixels) {
    const GLPixelFormat gl = lookupTextureFormatGL(pixels.format);
    const int bytesPerPixel = pixels.bytesPerPixel;
    if (!pixels.data || !gl.isKnown() || gl.compressed || pixels.width <= 0 || pixels.height <= 0 ||
        bytesPerPixel <= 0 || pixels.pitch < pixels.width * bytesPerPixel)
        return Made{};
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum sized = _fixedStorage ? sizedFormat(gl) : 0;
    if (sized)
        texStorage2D(GL_TEXTURE_2D, 1, sized, pixels.width, pixels.height);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(gl.format), pixels.width, pixels.height, 0, gl.format, gl.type, nullptr);
    // Rows of another pitch than the width's go in one at a time.
    const uint64_t rowBytes = uint64_t(pixels.width) * unsigned(bytesPerPixel);
    const bool tight = uint64_t(pixels.pitch) == rowBytes;
    const int bandRows = tight ? int(std::clamp<uint64_t>(kBandBytes / rowBytes, 1, uint64_t(pixels.height))) : 1;
    uint64_t sincePause = 0;
    for (int row = 0; row < pixels.height; row += bandRows) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stop)
                break;
        }
        const int rows = std::min(bandRows, pixels.height - row);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, row, pixels.width, rows, gl.format, gl.type,
                        pixels.data + size_t(row) * size_t(pixels.pitch));
        sincePause += rowBytes * unsigned(rows);
        if (sincePause < kBandBytes)
            continue;
        sincePause = 0;
        glFinish();
        std::this_thread::sleep_for(kBetweenBands);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    bool stopped = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        stopped = _stop;
    }
    if (stopped) {
        glDeleteTextures(1, &name);
        glFinish();
        return Made{};
    }
    // Every write done before the name goes over: the main context then
    // draws the finished texture, never one still being filled.
    glFinish();
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        log::warning("texture maker: a %d x %d texture failed (GL error 0x%x); it is made on the main thread\n",
                     pixels.width, pixels.height, unsigned(error));
        glDeleteTextures(1, &name);
        glFinish();
        return Made{};
    }
    return Made{name, pixels.width, pixels.height, pixels.format};
}

bool TextureOrder::take(TextureMaker::Made& made) {
    if (!_ticket)
        return false;
    TextureMaker* maker = TextureMaker::instance();
    if (!maker) {
        made = TextureMaker::Made{};
        _ticket = 0;
        return true;
    }
    if (!maker->take(_ticket, made))
        return false;
    _ticket = 0;
    return true;
}

void TextureOrder::giveUp() {
    if (_ticket && TextureMaker::instance())
        TextureMaker::instance()->drop(_ticket);
    _ticket = 0;
}

}  // namespace engine
