#pragma once
// The start-up descriptor of the engine core: the window, the GL context
// attributes and the input switches. The host fills it from its parameters;
// init keeps a copy for the life of the process.
#include <cstdint>
#include <string>

namespace engine::platform {

struct InitOptions {
    // SDL's "no position chosen" value.
    static constexpr int32_t kUndefinedPosition = 0x1FFF0000;

    // GL attributes; -1 leaves SDL's own default in place.
    int32_t redSize = 8;
    int32_t greenSize = 8;
    int32_t blueSize = 8;
    int32_t alphaSize = 0;
    int32_t acceleratedVisual = 1;
    int32_t bufferSize = -1;
    int32_t multisampleBuffers = -1;
    int32_t multisampleSamples = -1;
    int32_t depthSize = 0;
    int32_t doubleBuffer = 1;
    // 1 waits for the vertical sync, 0 does not, -1 adaptive; below -1 SDL's default stays.
    int32_t swapInterval = 1;
    // Frames the driver may hold queued behind the one being built, kept by
    // GL fences (frame_pacer.h); 0 leaves the pacing to the swap alone.
    int32_t framesInFlight = 2;

    int32_t windowX = kUndefinedPosition;
    int32_t windowY = kUndefinedPosition;
    // -1 for both gives 960 x 640; a single -1 is passed on as it is.
    int32_t windowWidth = -1;
    int32_t windowHeight = -1;
    bool fullScreen = false;
    bool borderless = false;
    std::string title;
    // False creates the window without a title.
    bool useTitle = true;

    // Folder names of the writable root; null lets the file layer choose.
    const char* appName = nullptr;
    const char* companyName = nullptr;

    // An OpenGL ES profile through EGL.
    bool glesContext = false;

    // -1 unset; 0 or 1 decide whether finger / mouse events drive pointers.
    int8_t useTouchAPI = -1;
    int8_t useMouseAPI = -1;
};

}  // namespace engine::platform
