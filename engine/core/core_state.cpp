#include "engine/core/core_state.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace engine::core {
namespace {

std::atomic<std::thread::id> mainThreadId{};
// Written by the main thread only; loader threads may ask for the size, so
// the pair is kept under a lock rather than torn between two reads.
std::mutex stateMutex;
VectorT2<int> drawableSize{0, 0};
Color clearColor(0, 0, 0, 255);

}  // namespace

ThreadMessageQueue& getMainThreadQueue() {
    static ThreadMessageQueue queue;
    return queue;
}

void markMainThread() { mainThreadId.store(std::this_thread::get_id()); }

bool isMainThread() {
    const std::thread::id id = mainThreadId.load();
    return id != std::thread::id() && id == std::this_thread::get_id();
}

VectorT2<int> getDrawableSize() {
    std::lock_guard<std::mutex> lock(stateMutex);
    return drawableSize;
}

void setDrawableSize(int width, int height) {
    std::lock_guard<std::mutex> lock(stateMutex);
    drawableSize = {width, height};
}

Color getClearColor() {
    std::lock_guard<std::mutex> lock(stateMutex);
    return clearColor;
}

void setClearColor(const Color& color) {
    std::lock_guard<std::mutex> lock(stateMutex);
    clearColor = color;
}

}  // namespace engine::core
