#pragma once
// The raw bytes of a file, held while the resource is loaded, for code that
// wants a file's contents through the resource system.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/fs/file_handle.h"
#include "engine/res/resource.h"
#include "engine/res/resource_build_context.h"

namespace engine {

class ResBuffer : public Resource {
public:
    ResBuffer();
    ~ResBuffer() override;

    void setPath(const std::string& path) { _path = path; }
    const std::string& getPath() const { return _path; }

    // The file's contents while loaded; empty otherwise.
    const uint8_t* getData() const { return _bytes.empty() ? nullptr : _bytes.data(); }
    size_t getSize() const { return _bytes.size(); }
    const file::ByteBuffer& getBuffer() const { return _bytes; }

    void onLoad(LoadResourcesContext* context) override;
    void onUnload() override;

private:
    file::ByteBuffer _bytes;
    std::string _path;
};

// The creator of the element "buffer".
intrusive_ptr<Resource> createBufferResource(ResourceBuildContext& context);

}  // namespace engine
