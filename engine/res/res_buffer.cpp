/*
 * Resource that hands out a file's unparsed bytes: creation records just its name, path and
 * element, and the file is read once a load reaches onLoad.
 */
#include "engine/res/res_buffer.h"

#include "engine/fs/file.h"
#include "engine/res/resources.h"

namespace engine {

ResBuffer::ResBuffer() = default;

ResBuffer::~ResBuffer() = default;

void ResBuffer::onLoad(LoadResourcesContext*) { file::readFile(_path, _bytes, ReportError); }

// The storage stays allocated for the next load.
void ResBuffer::onUnload() { _bytes.clear(); }

intrusive_ptr<Resource> createBufferResource(ResourceBuildContext& context) {
    intrusive_ptr<ResBuffer> buffer(new ResBuffer());
    const pugi::xml_node element = context.cursor.getElement();
    // Without an id the name comes from the unresolved file attribute.
    buffer->setName(makeResourceName(element, element.attribute("file").as_string(), std::string()));
    buffer->setPath(context.cursor.resolvePath("file"));
    buffer->setElement(element);
    context.resources->add(buffer.get(), false);
    return buffer;
}

}  // namespace engine
