#pragma once
// Shared helpers of the resource tests: the hand-written fixture files
// mounted as a file system, a GL context with the engine's driver for
// tests that make textures, a texture that only records its size, and
// the standard element types registered for a scope.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/fs/std_file_system.h"
#include "engine/render/native_texture.h"
#include "tests/support/stdout_capture.h"

namespace restest {

using test_support::StdoutCapture;

// The folder of the fixtures, ending with "/".
std::string dataFolder();

// The fixture folder mounted on the root file system while it lives, so
// that descriptions load by names such as "generic.xml".
class DataMount {
public:
    DataMount();
    ~DataMount();
    DataMount(const DataMount&) = delete;
    DataMount& operator=(const DataMount&) = delete;

private:
    engine::file::STDFileSystem _fs{true};
};

// Makes a GL context current with the engine's process-wide driver (once
// per program) and records this thread as the main thread. False, with
// the reason, when no context can be made.
bool useEngineGl(std::string* error = nullptr);

// A texture without GPU object that keeps the size it is described with.
class SizedTexture : public engine::NativeTextureNull {
public:
    SizedTexture(int width = 0, int height = 0) : _width(width), _height(height) {}
    int getWidth() const override { return _width; }
    int getHeight() const override { return _height; }
    void init(engine::NativeTextureHandle, int width, int height, engine::TextureFormat) override {
        _width = width;
        _height = height;
    }
    using engine::NativeTextureNull::init;

private:
    int _width;
    int _height;
};

// "atlas", "buffer" and "starling" registered while it lives.
class StandardTypes {
public:
    StandardTypes();
    ~StandardTypes();
};

// RGBA bytes of a texture's GPU object (row 0 first).
std::vector<uint8_t> texturePixels(const engine::NativeTexture& texture);

}  // namespace restest
