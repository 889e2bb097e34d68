#pragma once
// A texture atlas in the 3.8 text form: pages (an image file with its size,
// pixel format, filters and wrap) and the named regions cut from them (place,
// size, whether the packer turned them, the size before white space was
// stripped and where the kept part sat, an optional index, nine-patch splits
// and pads). Region attachments and meshes find their pixels here.
//
// The page images are the caller's business: a TextureLoader gives each
// page a renderer object (a texture) and its size in pixels while the atlas
// is built, and takes it back when the atlas goes.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace spine {

struct AtlasPage;

class TextureLoader {
public:
    virtual ~TextureLoader() = default;
    // `path` is the atlas folder followed by the page's file name. Sets the
    // page's renderer object, width and height.
    virtual void load(AtlasPage& page, const std::string& path) = 0;
    virtual void unload(void* rendererObject) = 0;
};

enum class AtlasFilter : uint8_t { Unknown, Nearest, Linear, MipMap, MipMapNearestNearest, MipMapLinearNearest,
                                   MipMapNearestLinear, MipMapLinearLinear };
enum class AtlasWrap : uint8_t { ClampToEdge, Repeat, MirroredRepeat };

struct AtlasPage {
    std::string name;
    std::string format = "RGBA8888";
    AtlasFilter minFilter = AtlasFilter::Nearest;
    AtlasFilter magFilter = AtlasFilter::Nearest;
    AtlasWrap uWrap = AtlasWrap::ClampToEdge;
    AtlasWrap vWrap = AtlasWrap::ClampToEdge;
    int width = 0;
    int height = 0;
    void* rendererObject = nullptr;

    void setRendererObject(void* object) { rendererObject = object; }
    void* getRendererObject() const { return rendererObject; }
};

struct AtlasRegion {
    std::string name;
    AtlasPage* page = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    float u = 0, v = 0, u2 = 0, v2 = 0;
    float offsetX = 0, offsetY = 0;
    int originalWidth = 0, originalHeight = 0;
    int index = -1;
    bool rotate = false;
    int degrees = 0;
    std::vector<int> splits;
    std::vector<int> pads;
};

class Atlas {
public:
    // Reads the text (which may be empty). Page paths are `folder` followed by
    // the page name; with a loader and createTexture each page is loaded as it
    // is read. Malformed text throws ReadError with the line number; whatever
    // the loader throws leaves too, and the pages loaded by then are given back.
    Atlas(std::string_view text, const std::string& folder, TextureLoader* loader, bool createTexture = true);
    // Hands every loaded page back to the loader.
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    // The first region of that name, or null.
    AtlasRegion* findRegion(std::string_view name) const;
    const std::vector<std::unique_ptr<AtlasPage>>& getPages() const { return _pages; }
    const std::vector<std::unique_ptr<AtlasRegion>>& getRegions() const { return _regions; }

private:
    void read(std::string_view text, const std::string& folder);
    void releasePages();

    std::vector<std::unique_ptr<AtlasPage>> _pages;
    std::vector<std::unique_ptr<AtlasRegion>> _regions;
    TextureLoader* _loader = nullptr;
};

}  // namespace spine
